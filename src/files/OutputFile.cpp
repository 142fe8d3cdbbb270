#include "files/OutputFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace qx {

namespace {

constexpr std::size_t bufferLimit = std::size_t{64} * 1024;
constexpr int creationAttempts = 100;

// Writes all of `size` bytes, going on after interruptions and short writes. Returns 0 or
// the error number.
int writeAll(int descriptor, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(descriptor, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

std::filesystem::path directoryOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// The temporary files that live now, for the signal handler: each slot holds the name of
// one (its OutputFile's own string) or nullptr. The program writes a few files at a time;
// a temporary beyond the slots is still removed by its OutputFile, only not on a signal.
constexpr int temporarySlots = 64;
std::atomic<const char*> liveTemporaries[temporarySlots];
static_assert(std::atomic<const char*>::is_always_lock_free);
int liveCount = 0;

constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction previousActions[NSIG];
volatile std::sig_atomic_t handling[NSIG] = {};

// Removes every live temporary, then gives the signal back to what handled it before (the
// default: the program ends; or a host's own handler, such as the terminal's, which then
// does its part) and raises it again.
void onEndingSignal(int signal) {
  const int saved = errno;
  for (std::atomic<const char*>& slot : liveTemporaries) {
    if (const char* name = slot.exchange(nullptr)) ::unlink(name);
  }
  ::sigaction(signal, &previousActions[signal], nullptr);
  handling[signal] = false;
  ::raise(signal);
  errno = saved;
}

void installHandlers() {
  for (int signal : endingSignals) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    // A signal the program was started to ignore (nohup) stays ignored.
    if (current.sa_handler == SIG_IGN || current.sa_handler == onEndingSignal) continue;
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    ::sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(signal, &action, &previousActions[signal]) == 0) handling[signal] = true;
  }
}

// Puts back what was there before, unless someone installed a handler of their own since
// (which then calls ours, and ours what was before, with nothing left to remove).
void uninstallHandlers() {
  for (int signal : endingSignals) {
    if (!handling[signal]) continue;
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onEndingSignal) {
      ::sigaction(signal, &previousActions[signal], nullptr);
      handling[signal] = false;
    }
  }
}

// Holds the ending signals back for as long as it lives; they are taken when it ends.
class EndingSignalsWait {
 public:
  EndingSignalsWait() {
    sigset_t ending;
    ::sigemptyset(&ending);
    for (int signal : endingSignals) ::sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, &before_);
  }
  ~EndingSignalsWait() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsWait(const EndingSignalsWait&) = delete;
  EndingSignalsWait& operator=(const EndingSignalsWait&) = delete;

 private:
  sigset_t before_;
};

// Makes `name` known to the handler; the slot, or -1 when all are taken.
int rememberTemporary(const char* name) {
  for (int slot = 0; slot < temporarySlots; ++slot) {
    const char* empty = nullptr;
    if (liveTemporaries[slot].compare_exchange_strong(empty, name)) {
      if (liveCount++ == 0) installHandlers();
      return slot;
    }
  }
  return -1;
}

void forgetSlot(int slot) {
  liveTemporaries[slot].store(nullptr);
  if (--liveCount == 0) uninstallHandlers();
}

}  // namespace

std::string systemReason(int code) {
  std::string reason = std::generic_category().message(code);
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
  return reason;
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  const std::filesystem::path target(path_);
  if (!target.has_filename()) throw OutputError(path_, "is a directory");
  const std::filesystem::path directory = directoryOf(target);
  std::random_device random;
  int code = 0;
  // The ending signals wait while a temporary is made and made known to the handler: one
  // that came between the two would end the program with the file left behind.
  const EndingSignalsWait wait;
  for (int attempt = 0; attempt < creationAttempts; ++attempt) {
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(random() % 1000000);
    const std::string candidate = (directory / name).string();
    descriptor_ =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor_ >= 0) {
      temporary_ = candidate;
      slot_ = rememberTemporary(temporary_.c_str());
      return;
    }
    code = errno;
    if (code != EEXIST) break;
  }
  throw OutputError(path_, systemReason(code));
}

OutputFile::~OutputFile() {
  discard();
}

bool OutputFile::flushBuffer() noexcept {
  if (error_ != 0) return false;
  if (buffer_.empty()) return true;
  error_ = writeAll(descriptor_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return error_ == 0;
}

bool OutputFile::writeNoThrow(const void* data, std::size_t size) noexcept {
  if (descriptor_ < 0 && error_ == 0) error_ = EBADF;
  if (error_ != 0) return false;
  try {
    buffer_.append(static_cast<const char*>(data), size);
  } catch (...) {
    error_ = ENOMEM;
    return false;
  }
  return buffer_.size() < bufferLimit || flushBuffer();
}

void OutputFile::write(const void* data, std::size_t size) {
  if (!writeNoThrow(data, size)) fail(error_);
}

void OutputFile::flush() {
  if (descriptor_ < 0) fail(error_ != 0 ? error_ : EBADF);
  if (!flushBuffer()) fail(error_);
}

void OutputFile::fail(int code) {
  discard();
  throw OutputError(path_, systemReason(code));
}

void OutputFile::commit(bool sync) {
  if (descriptor_ < 0) fail(error_ != 0 ? error_ : EBADF);
  if (!flushBuffer()) fail(error_);
  if (sync && ::fsync(descriptor_) != 0) fail(errno);
  const int descriptor = descriptor_;
  descriptor_ = -1;
  if (::close(descriptor) != 0 && errno != EINTR) {
    const int code = errno;
    ::unlink(temporary_.c_str());
    forgetTemporary();
    throw OutputError(path_, systemReason(code));
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary_.c_str());
    forgetTemporary();
    throw OutputError(path_, systemReason(code));
  }
  forgetTemporary();
  if (sync) {
    const int directory =
        ::open(directoryOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (directory >= 0) {
      ::fsync(directory);
      ::close(directory);
    }
  }
}

void OutputFile::discard() noexcept {
  if (descriptor_ >= 0) {
    ::close(descriptor_);
    descriptor_ = -1;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    forgetTemporary();
  }
  buffer_.clear();
}

void OutputFile::forgetTemporary() noexcept {
  if (slot_ >= 0) forgetSlot(slot_);
  slot_ = -1;
  temporary_.clear();
}

void writeWholeFile(const std::string& path, std::string_view content) {
  OutputFile file(path);
  file.write(content);
  file.commit();
}

bool sameOutputFile(const std::string& a, const std::string& b) {
  auto resolved = [](const std::string& name) {
    const std::filesystem::path path(name);
    std::error_code error;
    std::filesystem::path directory = std::filesystem::weakly_canonical(directoryOf(path), error);
    if (error) directory = std::filesystem::absolute(directoryOf(path), error).lexically_normal();
    return directory / path.filename();
  };
  return resolved(a) == resolved(b);
}

DescriptorOutputBuffer::DescriptorOutputBuffer(int descriptor) : descriptor_(descriptor) {
  setp(buffer_, buffer_ + sizeof buffer_);
}

DescriptorOutputBuffer::~DescriptorOutputBuffer() {
  drain();
}

bool DescriptorOutputBuffer::drain() {
  const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
  setp(buffer_, buffer_ + sizeof buffer_);
  if (error_ != 0) return false;
  error_ = writeAll(descriptor_, buffer_, pending);
  return error_ == 0;
}

DescriptorOutputBuffer::int_type DescriptorOutputBuffer::overflow(int_type c) {
  if (!drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int DescriptorOutputBuffer::sync() {
  return drain() ? 0 : -1;
}

std::streamsize DescriptorOutputBuffer::xsputn(const char* data, std::streamsize size) {
  if (error_ != 0) return 0;
  if (size <= epptr() - pptr()) {
    std::memcpy(pptr(), data, static_cast<std::size_t>(size));
    pbump(static_cast<int>(size));
    return size;
  }
  if (!drain()) return 0;
  error_ = writeAll(descriptor_, data, static_cast<std::size_t>(size));
  return error_ == 0 ? size : 0;
}

}  // namespace qx

/*
 * Sends bytes to file descriptors in two ways that share one write loop. OutputFile gathers data
 * in memory, writes it to a temporary file beside the target and renames that over the target in
 * commit(), so the target name keeps its old content until the new file is complete. If commit()
 * is not reached, the destructor removes the temporary file. DescriptorOutputBuffer is a stream
 * buffer over a descriptor it is given and does not close. In both, the first write error is kept
 * in error_ and stops later output.
 */
#include "screen/OutputFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

namespace qx {

namespace {

constexpr std::size_t bufferLimit = 64 * 1024;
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
    // A zero return sets no errno and would otherwise loop forever, so it is reported as an I/O
    // error.
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// A bare name such as "map.png" has an empty parent path, which could not be opened as a
// directory, hence ".".
std::filesystem::path directoryOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

std::string systemReason(int code) {
  std::string reason = std::generic_category().message(code);
  if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
  return reason;
}

// The temporary file goes in the target's own directory because rename cannot cross file systems.
// For "out/map.png" a candidate is "out/.map.png.tmp1234-56", from the process id and a random
// number below 1000000.
OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  const std::filesystem::path target(path_);
  if (!target.has_filename()) throw OutputError(path_, "is a directory");
  const std::filesystem::path directory = directoryOf(target);
  std::random_device random;
  int code = 0;
  for (int attempt = 0; attempt < creationAttempts; ++attempt) {
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp";
    name += std::to_string(::getpid());
    name += '-';
    name += std::to_string(random() % 1000000);
    const std::string candidate = (directory / name).string();
    // O_EXCL refuses a name that already exists. Only that failure (EEXIST) is worth another
    // random name; others end the loop at once.
    descriptor_ =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (descriptor_ >= 0) {
      temporary_ = candidate;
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

// Data is appended whole before the size is tested, so the buffer can pass bufferLimit: 65535
// bytes stay in memory, and one more sends all 65536 out. True therefore means accepted, not yet
// written.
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

void OutputFile::fail(int code) {
  discard();
  throw OutputError(path_, systemReason(code));
}

// The steps must keep this order: flush, optional fsync, close, rename. Errors surface at each
// step while the old target is still in place.
void OutputFile::commit(bool sync) {
  if (descriptor_ < 0) fail(error_ != 0 ? error_ : EBADF);
  if (!flushBuffer()) fail(error_);
  if (sync && ::fsync(descriptor_) != 0) fail(errno);
  const int descriptor = descriptor_;
  // Cleared before the close so that discard() cannot close the same number a second time.
  descriptor_ = -1;
  if (::close(descriptor) != 0 && errno != EINTR) {
    const int code = errno;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    throw OutputError(path_, systemReason(code));
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int code = errno;
    ::unlink(temporary_.c_str());
    temporary_.clear();
    throw OutputError(path_, systemReason(code));
  }
  // The name now belongs to the finished file's past, so the destructor must not unlink it.
  temporary_.clear();
  // Syncing the directory makes the rename itself durable. Failure here is ignored, as the target
  // has already been replaced.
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
    temporary_.clear();
  }
  buffer_.clear();
}

void writeWholeFile(const std::string& path, std::string_view content) {
  OutputFile file(path);
  file.write(content);
  file.commit();
}

// Only the directory is resolved; the last component is compared as spelled, since commit()
// replaces that name itself, even where it is a symbolic link.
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
  // Resetting the pointers leaves the bytes in place for the write below, and empties the buffer
  // even after an error.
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

// What fits is copied; a larger piece goes straight to the descriptor, after a drain that keeps
// the bytes in order.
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

#include "window/WindowAudio.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace qx {
namespace {

// The sound libraries that SDL loads tell of a missing card on standard error (ALSA alone
// writes nine lines), where the program's own lines belong. ALSA takes a handler for its
// messages: one that says nothing is set in the library that SDL will load, which is the
// same library once loaded. Nothing happens where ALSA is not installed.
extern "C" void ignoreAlsaMessage(const char* /*file*/, int /*line*/, const char* /*function*/,
                                  int /*error*/, const char* /*format*/, ...) {}

void quietAlsa() {
  static const bool done = [] {
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return true;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    auto* set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set != nullptr) set(&ignoreAlsaMessage);
    // Kept loaded: SDL's audio uses it, and the handler must stay in place as long.
    return true;
  }();
  (void)done;
}

// Standard error points at /dev/null while it lives (for what other sound libraries write
// while the audio starts), and is restored afterwards.
class StandardErrorMuted {
 public:
  StandardErrorMuted() {
    std::fflush(stderr);
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~StandardErrorMuted() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      ::close(saved_);
    }
  }
  StandardErrorMuted(const StandardErrorMuted&) = delete;
  StandardErrorMuted& operator=(const StandardErrorMuted&) = delete;

 private:
  int saved_ = -1;
};

constexpr int sampleRateHz = 48000;
// Tones beyond this much queued sound are dropped, so no run of beeps can pile up memory.
constexpr Uint32 maxQueuedBytes = sampleRateHz * 2 * 10;
// How long an empty queue keeps the device open.
constexpr Uint64 idleCloseMs = 2000;

}  // namespace

bool WindowAudio::start() {
  quietAlsa();
  {
    const StandardErrorMuted muted;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) unavailable_ = true;
  }
  if (unavailable_ || !openDevice()) return false;
  close();  // opened again for the first tone
  return true;
}

bool WindowAudio::openDevice() {
  if (device_ != 0) return true;
  if (mute_ || unavailable_) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = sampleRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  // With no changes allowed, SDL converts our samples to whatever the device takes.
  {
    const StandardErrorMuted muted;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  }
  if (device_ == 0) {
    unavailable_ = true;  // no sound device: the program stays silent
    return false;
  }
  tones_.emplace(sampleRateHz);
  idleSinceMs_ = 0;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void WindowAudio::close() {
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  tones_.reset();
}

void WindowAudio::service(Uint64 nowMs) {
  if (device_ == 0) return;
  if (SDL_GetQueuedAudioSize(device_) > 0) {
    idleSinceMs_ = 0;
  } else if (idleSinceMs_ == 0) {
    idleSinceMs_ = nowMs;
  } else if (nowMs - idleSinceMs_ >= idleCloseMs) {
    close();
  }
}

void WindowAudio::queueTone(double frequencyHz, double durationS) {
  if (!openDevice()) return;
  if (SDL_GetQueuedAudioSize(device_) > maxQueuedBytes) return;
  const std::vector<std::int16_t> samples = tones_->tone(frequencyHz, durationS);
  if (samples.empty()) return;
  SDL_QueueAudio(device_, samples.data(),
                 static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
  idleSinceMs_ = 0;
}

}  // namespace qx

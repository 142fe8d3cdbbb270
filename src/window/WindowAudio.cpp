#include "window/WindowAudio.h"

#include <vector>

namespace qx {
namespace {

constexpr int sampleRateHz = 48000;
// Tones beyond this much queued sound are dropped, so no run of beeps can pile up memory.
constexpr Uint32 maxQueuedBytes = sampleRateHz * 2 * 10;
// How long an empty queue keeps the device open.
constexpr Uint64 idleCloseMs = 2000;

}  // namespace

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
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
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

#pragma once

#include <SDL.h>

#include <optional>

#include "window/ToneGenerator.h"

namespace qx {

// The window's sound: tones queued on an audio device that is opened for the first tone and
// closed again after a while of silence, so that an idle program wakes no sound thread.
// Without a device (or muted) tones are dropped.
class WindowAudio {
 public:
  // How often the queue wants looking at while it plays.
  static constexpr Uint64 checkMs = 100;
  // Time for the sound already handed to the device to come out before it is closed.
  static constexpr Uint64 tailMs = 200;

  explicit WindowAudio(bool mute) : mute_(mute) {}
  ~WindowAudio() { close(); }
  WindowAudio(const WindowAudio&) = delete;
  WindowAudio& operator=(const WindowAudio&) = delete;

  // Starts SDL's audio and tries the device once, keeping the sound libraries' complaints
  // off standard error. False when there is no device to play on: the window runs muted.
  // Not called when muted.
  bool start();

  void queueTone(double frequencyHz, double durationS);
  // Closes the device once it has been idle long enough.
  void service(Uint64 nowMs);
  void close();

  bool open() const { return device_ != 0; }
  bool playing() const { return device_ != 0 && SDL_GetQueuedAudioSize(device_) > 0; }
  // Sound may still be coming out: the queue is not empty or emptied a moment ago.
  bool sounding(Uint64 nowMs) const {
    return device_ != 0 && (SDL_GetQueuedAudioSize(device_) > 0 || idleSinceMs_ == 0 ||
                            nowMs - idleSinceMs_ < tailMs);
  }

 private:
  bool openDevice();

  bool mute_;
  SDL_AudioDeviceID device_ = 0;
  bool unavailable_ = false;
  std::optional<ToneGenerator> tones_;
  Uint64 idleSinceMs_ = 0;
};

}  // namespace qx

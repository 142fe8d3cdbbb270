#pragma once

#include <cstdint>
#include <vector>

namespace qx {

// Makes the samples of the beep: a square wave of moderate volume, signed 16-bit mono. The
// phase runs on from one tone to the next, so that tones played back to back join without
// a gap or a click.
class ToneGenerator {
 public:
  static constexpr std::int16_t amplitude = 5000;  // about a sixth of full scale

  explicit ToneGenerator(int sampleRateHz) : sampleRateHz_(sampleRateHz) {}

  int sampleRateHz() const { return sampleRateHz_; }

  // The samples of `durationS` seconds at `frequencyHz`: the duration times the sample rate,
  // rounded. A duration that is not positive, or not a number, gives none; durations are
  // cut to 10 s and frequencies kept between 20 Hz and 20 kHz.
  std::vector<std::int16_t> tone(double frequencyHz, double durationS);

 private:
  int sampleRateHz_;
  double phase_ = 0;  // in periods, from 0 up to 1
};

}  // namespace qx

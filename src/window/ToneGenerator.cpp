/*
 * Steps a phase through each period, high in the first half and low in the second.
 */
#include "window/ToneGenerator.h"

#include <algorithm>
#include <cmath>

namespace qx {

std::vector<std::int16_t> ToneGenerator::tone(double frequencyHz, double durationS) {
  // Negated so that a NaN duration also ends here.
  if (!(durationS > 0) || sampleRateHz_ <= 0) return {};
  durationS = std::min(durationS, 10.0);
  frequencyHz = std::isnan(frequencyHz) ? 20.0 : std::clamp(frequencyHz, 20.0, 20000.0);
  const auto count = static_cast<std::size_t>(std::nearbyint(durationS * sampleRateHz_));
  // In periods per sample: 12000 Hz at 48000 gives 0.25, so from phase 0 two samples high, then
  // two low.
  const double step = frequencyHz / sampleRateHz_;
  std::vector<std::int16_t> samples(count);
  for (std::int16_t& sample : samples) {
    sample = phase_ < 0.5 ? amplitude : static_cast<std::int16_t>(-amplitude);
    phase_ += step;
    if (phase_ >= 1) phase_ -= 1;
  }
  return samples;
}

}  // namespace qx

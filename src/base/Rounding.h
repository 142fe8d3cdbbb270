#pragma once

#include <charconv>
#include <cmath>
#include <string>

namespace qx {

// The whole number nearest to `value`, halves to the even neighbour, clamped to +-1e15 so
// that any value (huge, infinite or not a number, taken as 0) converts safely. Every
// number that selects a table entry or becomes a pixel goes through here.
inline long long roundToWhole(double value) {
  if (std::isnan(value)) return 0;
  if (value > 1e15) return 1000000000000000LL;
  if (value < -1e15) return -1000000000000000LL;
  return static_cast<long long>(std::nearbyint(value));
}

// The whole part of `value` (fraction cut off), clamped like roundToWhole.
inline long long wholePart(double value) {
  if (std::isnan(value)) return 0;
  if (value > 1e15) return 1000000000000000LL;
  if (value < -1e15) return -1000000000000000LL;
  return static_cast<long long>(std::trunc(value));
}

// How many entries a count stands for: each whole number from 1 up to the count.
inline long long entriesOfCount(double count) {
  if (std::isnan(count) || count < 1) return 0;
  if (count > 1e15) return 1000000000000000LL;
  return static_cast<long long>(std::floor(count));
}

// The shortest decimal form that reads back as the same single-precision value: 13.4, not
// 13.39999961853027. Every number a message or an export shows is written so.
inline std::string shortestForm(float value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace qx

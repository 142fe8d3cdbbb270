#include "batch/OutputBuffer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace qx {

OutputBuffer& OutputBuffer::whole(long long value) {
  if (room() < numberRoom) flush();
  used_ =
      static_cast<std::size_t>(std::to_chars(text_ + used_, text_ + capacity, value).ptr - text_);
  return *this;
}

OutputBuffer& OutputBuffer::number(float value) {
  if (!std::isfinite(value)) return *this << "null";
  // A whole number below 100000 in magnitude is its digits: the shortest form keeps fixed
  // notation up to five digits, where the exponent form is no shorter. -0 keeps its sign.
  if (std::fabs(value) < 100000 && value == std::trunc(value) &&
      !(value == 0 && std::signbit(value))) {
    return whole(static_cast<long long>(value));
  }
  if (room() < numberRoom) flush();
  if (appendFewDecimals(value)) return *this;
  used_ =
      static_cast<std::size_t>(std::to_chars(text_ + used_, text_ + capacity, value).ptr - text_);
  return *this;
}

// The shortest form of a number from 1 to 100000 in magnitude that has a short decimal
// fraction (map positions), found without the general conversion. The shortest form is the
// decimal with the fewest digits that reads back as `value`, the one nearest `value` where
// there are several; from 1 up to 100000 it is written without an exponent. A decimal reads
// back as `value` when it lies strictly inside the interval of numbers that round to it;
// every case this does not settle for certain (a decimal on the edge of the interval, two
// at the same distance, more than 8 decimals) is left to the general conversion.
bool OutputBuffer::appendFewDecimals(float value) {
  const double magnitude = std::fabs(static_cast<double>(value));
  if (!(magnitude >= 1 && magnitude < 100000)) return false;
  const float absolute = std::fabs(value);
  // Half the gaps to the neighbouring floats: below and above.
  const double below = (magnitude - std::nextafter(absolute, 0.0f)) / 2;
  const double above = (static_cast<double>(std::nextafter(absolute, HUGE_VALF)) - magnitude) / 2;
  double scale = 1;
  for (int decimals = 0; decimals <= 8; ++decimals, scale *= 10) {
    // All exact: a float times a power of ten up to 10^8 fits in a double's 53 bits, and
    // the half gaps are powers of two.
    const double scaled = magnitude * scale, low = below * scale, high = above * scale;
    const double down = std::floor(scaled), up = down + 1;
    const double downDistance = scaled - down, upDistance = up - scaled;
    if (downDistance == low || upDistance == high) return false;  // on an edge
    const bool downInside = downDistance < low, upInside = upDistance < high;
    if (!downInside && !upInside) continue;
    if (downInside && upInside && downDistance == upDistance) return false;
    const double digits = downInside && (!upInside || downDistance < upDistance) ? down : up;
    char text[24];
    char* end = std::to_chars(text, text + sizeof text, static_cast<long long>(digits)).ptr;
    const auto length = static_cast<std::size_t>(end - text);
    if (length <= static_cast<std::size_t>(decimals)) return false;  // no whole part
    char* out = text_ + used_;
    if (value < 0) *out++ = '-';
    const std::size_t whole = length - static_cast<std::size_t>(decimals);
    out = std::copy(text, text + whole, out);
    if (decimals > 0) {
      *out++ = '.';
      out = std::copy(text + whole, end, out);
    }
    used_ = static_cast<std::size_t>(out - text_);
    return true;
  }
  return false;
}

bool OutputBuffer::flush() {
  if (used_ > 0) {
    out_.write(text_, static_cast<std::streamsize>(used_));
    used_ = 0;
  }
  return static_cast<bool>(out_);
}

}  // namespace qx

#include "batch/OutputBuffer.h"

#include <charconv>
#include <cmath>

namespace qx {

OutputBuffer& OutputBuffer::whole(long long value) {
  if (room() < numberRoom) flush();
  if (value >= 0 && value < 100000) {
    // Most numbers the exports write are small: time points, trucks, nodes, percentages.
    auto v = static_cast<unsigned>(value);
    char* const out = text_ + used_;
    if (v < 10) {
      out[0] = static_cast<char>('0' + v);
      used_ += 1;
    } else if (v < 100) {
      out[0] = static_cast<char>('0' + v / 10);
      out[1] = static_cast<char>('0' + v % 10);
      used_ += 2;
    } else {
      const std::size_t length = v < 1000 ? 3 : v < 10000 ? 4 : 5;
      for (std::size_t i = length; i-- > 0; v /= 10) out[i] = static_cast<char>('0' + v % 10);
      used_ += length;
    }
    return *this;
  }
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
  used_ =
      static_cast<std::size_t>(std::to_chars(text_ + used_, text_ + capacity, value).ptr - text_);
  return *this;
}

bool OutputBuffer::flush() {
  if (used_ > 0) {
    out_.write(text_, static_cast<std::streamsize>(used_));
    used_ = 0;
  }
  return static_cast<bool>(out_);
}

}  // namespace qx

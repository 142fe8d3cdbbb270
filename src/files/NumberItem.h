#pragma once

#include <string_view>

namespace qx {

// The most digits a decimal number item may hold before its exponent.
inline constexpr int mostNumberItemDigits = 18;

inline bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of a number item's text, before it is rounded to single precision: a decimal
// form (optional sign, digits with at most one point, optional E or D exponent) or a form
// with a radix (&H, &B, &O, &Q or & and an octal digit) read as a signed 16-bit number.
// Whatever follows the longest part that fits is ignored. Reads as 0 when the text has no
// digit where its form needs one, an exponent letter has no digit after it, there are more
// than 18 digits before the exponent, the power of ten lies outside -306 to 306, or a radix
// value does not fit in 16 bits. Infinite when the value is beyond double precision.
double parseNumberItem(std::string_view item);

// True when the whole item is a number in one of the two forms, nothing ignored after it.
bool isWholeNumberItem(std::string_view item);

}  // namespace qx

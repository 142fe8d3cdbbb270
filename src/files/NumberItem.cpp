#include "files/NumberItem.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>

namespace qx {
namespace {

constexpr long maxPowerOfTen = 306;
// The exponent is only needed as far as it decides whether the power of ten lies within
// range; beyond this it is held at this value so that no digit count can overflow it.
constexpr long exponentLimit = 1000000;

char upperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

int digitValue(char c) {
  if (isDecimalDigit(c)) return c - '0';
  const char upper = upperAscii(c);
  if (upper >= 'A' && upper <= 'F') return upper - 'A' + 10;
  return -1;
}

// The text after "&": a base letter (H, B, O or Q) or directly the first octal digit, then
// the digits of that base. Their unsigned 16-bit value is read as two's complement.
double parseRadixItem(std::string_view rest) {
  if (rest.empty()) return 0;
  int base = 8;
  std::size_t i = 1;
  switch (upperAscii(rest[0])) {
    case 'H':
      base = 16;
      break;
    case 'B':
      base = 2;
      break;
    case 'O':
    case 'Q':
      break;
    default:
      if (!isDecimalDigit(rest[0])) return 0;
      i = 0;
  }
  std::uint32_t value = 0;
  std::size_t digits = 0;
  for (; i < rest.size(); ++i) {
    const int digit = digitValue(rest[i]);
    if (digit < 0 || digit >= base) break;
    value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    if (value > 0xFFFF) return 0;
    ++digits;
  }
  if (digits == 0) return 0;
  return value >= 0x8000 ? static_cast<double>(value) - 65536.0 : static_cast<double>(value);
}

}  // namespace

bool isWholeNumberItem(std::string_view item) {
  if (item.empty()) return false;
  std::size_t i = 0;
  auto digitsOf = [&](int base) {
    const std::size_t from = i;
    while (i < item.size() && digitValue(item[i]) >= 0 && digitValue(item[i]) < base) ++i;
    return i - from;
  };
  if (item[0] == '&') {
    i = 1;
    int base = 8;
    if (i < item.size()) {
      const char letter = upperAscii(item[i]);
      if (letter == 'H' || letter == 'B' || letter == 'O' || letter == 'Q') {
        base = letter == 'H' ? 16 : letter == 'B' ? 2 : 8;
        ++i;
      }
    }
    return digitsOf(base) > 0 && i == item.size();
  }
  if (item[0] == '+' || item[0] == '-') ++i;
  std::size_t digits = digitsOf(10);
  if (i < item.size() && item[i] == '.') {
    ++i;
    digits += digitsOf(10);
  }
  if (digits == 0) return false;
  if (i < item.size() && (upperAscii(item[i]) == 'E' || upperAscii(item[i]) == 'D')) {
    ++i;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
    if (digitsOf(10) == 0) return false;
  }
  return i == item.size();
}

double parseNumberItem(std::string_view item) {
  if (item.empty()) return 0;
  if (item[0] == '&') return parseRadixItem(item.substr(1));

  std::size_t i = 0;
  bool negative = false;
  if (item[0] == '+' || item[0] == '-') {
    negative = item[0] == '-';
    ++i;
  }
  std::uint64_t whole = 0;  // 18 digits fit without loss
  int digitCount = 0;
  long fractionDigits = 0;
  bool point = false;
  for (; i < item.size(); ++i) {
    const char c = item[i];
    if (isDecimalDigit(c)) {
      if (digitCount < mostNumberItemDigits)
        whole = whole * 10 + static_cast<std::uint64_t>(c - '0');
      ++digitCount;
      if (point) ++fractionDigits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digitCount == 0 || digitCount > mostNumberItemDigits) return 0;

  long exponent = 0;
  if (i < item.size()) {
    const char letter = upperAscii(item[i]);
    if (letter == 'E' || letter == 'D') {
      ++i;
      bool negativeExponent = false;
      if (i < item.size() && (item[i] == '+' || item[i] == '-')) {
        negativeExponent = item[i] == '-';
        ++i;
      }
      if (i == item.size() || !isDecimalDigit(item[i])) return 0;
      for (; i < item.size() && isDecimalDigit(item[i]); ++i) {
        exponent = std::min(exponent * 10 + (item[i] - '0'), exponentLimit);
      }
      if (negativeExponent) exponent = -exponent;
    }
  }

  const long power = exponent - fractionDigits;
  if (power < -maxPowerOfTen || power > maxPowerOfTen) return 0;
  if (whole == 0) return 0;

  // Up to 2^53 the digits are an exact double, and so are the powers of ten up to 10^22: one
  // multiplication or division of the two then rounds once, correctly, as a conversion of
  // the whole decimal text would.
  static constexpr double exactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (whole <= (std::uint64_t{1} << 53) && power >= -22 && power <= 22) {
    const double digits = static_cast<double>(whole);
    const double value = power >= 0 ? digits * exactPowers[power] : digits / exactPowers[-power];
    return negative ? -value : value;
  }

  // The digits and the power as one decimal text, converted with a single correct rounding.
  const std::string text = std::to_string(whole) + 'e' + std::to_string(power);
  double value = 0;
  const std::from_chars_result result =
      std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) value = power > 0 ? HUGE_VAL : 0.0;
  return negative ? -value : value;
}

}  // namespace qx

#include "base/UsingTemplate.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/Failure.h"

namespace qx {

namespace {

constexpr int significantDigits = 16;

// A magnitude in decimal: the digits before the point and those after it, as many as its 16
// significant digits need (zeros where the point stands outside them). No sign.
struct DecimalDigits {
  std::string integer;   // may be empty or start with zeros
  std::string fraction;  // may be empty or end with zeros
};

// The magnitude of `value`, which must be finite, to 16 significant digits, rounded to
// nearest at the 16th. Whole numbers below 10^16 come out exactly, since a float has fewer
// significant digits than that.
DecimalDigits decimalDigitsOf(float value) {
  const double magnitude = std::fabs(static_cast<double>(value));
  // to_chars, unlike printf, does not depend on the locale's decimal point.
  char buffer[64];
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                    significantDigits - 1);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  // text is "d.ddddddddddddddde+XX".
  std::string digits;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] != '.') digits.push_back(text[i]);
  }
  const int exponent = std::atoi(std::string(text.substr(i + 1)).c_str());
  const int pointPosition = exponent + 1;  // digits before the point

  DecimalDigits decimal;
  const int count = static_cast<int>(digits.size());
  if (pointPosition <= 0) {
    decimal.fraction = std::string(static_cast<std::size_t>(-pointPosition), '0') + digits;
  } else if (pointPosition >= count) {
    decimal.integer = digits + std::string(static_cast<std::size_t>(pointPosition - count), '0');
  } else {
    decimal.integer = digits.substr(0, static_cast<std::size_t>(pointPosition));
    decimal.fraction = digits.substr(static_cast<std::size_t>(pointPosition));
  }
  return decimal;
}

std::string withoutLeadingZeros(const std::string& digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? std::string() : digits.substr(first);
}

// Adds one in the last place of a digit string, carrying to the left; a carry out of the
// first digit puts a "1" in front.
void addOneInLastPlace(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// The field text of `value` for I integer positions and D decimals, or an empty string
// when the number does not fit.
std::string fieldText(float value, int integerPositions, int decimals) {
  const DecimalDigits decimal = decimalDigitsOf(value);
  const auto keep = static_cast<std::size_t>(decimals);

  // The kept digits, integer and decimal run together, rounded at the first dropped digit
  // with halves away from zero.
  std::string fraction = decimal.fraction;
  const bool roundUp = fraction.size() > keep && fraction[keep] >= '5';
  fraction.resize(keep, '0');
  std::string digits = decimal.integer + fraction;
  if (roundUp) addOneInLastPlace(digits);

  std::string integer = withoutLeadingZeros(digits.substr(0, digits.size() - keep));
  if (integer.empty()) integer.push_back('0');
  if (integer.size() > static_cast<std::size_t>(integerPositions)) return {};

  std::string text;
  // The sign stays also when the value has rounded to zero.
  if (value < 0) text.push_back('-');
  text += integer;
  if (decimals > 0) {
    text.push_back('.');
    text += digits.substr(digits.size() - keep);
  }
  const auto width = static_cast<std::size_t>(integerPositions) +
                     (decimals > 0 ? 1 + static_cast<std::size_t>(decimals) : 0);
  if (text.size() > width) return {};
  return std::string(width - text.size(), ' ') + text;
}

[[noreturn]] void failTemplate(const std::string& reason) {
  throw Failure(FailureKind::badTemplate, reason);
}

}  // namespace

std::string plainForm(float value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const DecimalDigits decimal = decimalDigitsOf(value);
  const std::string integer = withoutLeadingZeros(decimal.integer);
  std::string fraction = decimal.fraction;
  fraction.erase(fraction.find_last_not_of('0') + 1);
  if (integer.empty() && fraction.empty()) return "0";
  std::string text = value < 0 ? "-" : "";
  text += integer;
  if (!fraction.empty()) text += "." + fraction;
  return text;
}

UsingTemplate::UsingTemplate(std::string templateText) : text_(std::move(templateText)) {
  const std::size_t size = text_.size();
  std::size_t i = 0;
  while (i < size) {
    if (text_[i] == '#') {
      Field field{i, i, true, 0, 0};
      while (i < size && text_[i] == '#') ++i;
      field.integerPositions = static_cast<int>(i - field.start);
      if (i + 1 < size && text_[i] == '.' && text_[i + 1] == '#') {
        const std::size_t point = i++;
        while (i < size && text_[i] == '#') ++i;
        field.decimals = static_cast<int>(i - point - 1);
      }
      field.end = i;
      fields_.push_back(field);
    } else if (text_[i] == '\\') {
      const std::size_t start = i++;
      while (i < size && text_[i] == ' ') ++i;
      if (i == size || text_[i] != '\\') {
        failTemplate("text field without its closing backslash in template \"" + text_ + "\"");
      }
      ++i;
      fields_.push_back(Field{start, i, false, 0, 0});
    } else {
      ++i;
    }
  }
}

const UsingTemplate::Field& UsingTemplate::nextField(bool wantNumber) const {
  if (fields_.empty()) failTemplate("template without fields: \"" + text_ + "\"");
  const Field& field = fields_[next_];
  if (field.isNumber != wantNumber) {
    failTemplate(std::string(wantNumber ? "a number" : "a text") + " for " +
                 (field.isNumber ? "a number" : "a text") + " field of template \"" + text_ + "\"");
  }
  return field;
}

std::string UsingTemplate::piece(const Field& field, const std::string& filled) {
  const std::size_t from = next_ == 0 ? 0 : field.start;
  next_ = (next_ + 1) % fields_.size();
  const std::size_t to = next_ == 0 ? text_.size() : fields_[next_].start;
  return text_.substr(from, field.start - from) + filled + text_.substr(field.end, to - field.end);
}

std::string UsingTemplate::formatNumber(float value) {
  const Field& field = nextField(true);
  std::string filled;
  if (std::isfinite(value)) filled = fieldText(value, field.integerPositions, field.decimals);
  if (filled.empty()) {
    filled.push_back('%');
    filled += plainForm(value);
    filled.push_back(' ');
  }
  return piece(field, filled);
}

std::string UsingTemplate::formatText(std::string_view text) {
  const Field& field = nextField(false);
  std::string filled(text.substr(0, field.end - field.start));
  filled.resize(field.end - field.start, ' ');
  return piece(field, filled);
}

}  // namespace qx

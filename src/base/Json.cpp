#include "base/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/CodePage437.h"
#include "base/Printable.h"
#include "base/Rounding.h"

namespace qx {

std::string jsonText(std::string_view utf8Text, bool escapeMarkup) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  // Bytes that are not UTF-8 (a file name can hold any) become U+FFFD, so that the document
  // stays valid; control characters, C1 included, are escaped.
  for (std::size_t i = 0; i < utf8Text.size();) {
    const std::size_t length = utf8SequenceLength(utf8Text.substr(i));
    const char c = utf8Text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (length == 0) {
      out += "\xef\xbf\xbd";
      ++i;
      continue;
    }
    const unsigned code =
        length == 1   ? byte
        : length == 2 ? (byte & 0x1fu) << 6 | (static_cast<unsigned char>(utf8Text[i + 1]) & 0x3fu)
                      : 0x800;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (code < 0x20 || (code >= 0x7f && code <= 0x9f) ||
               (escapeMarkup && (c == '<' || c == '>' || c == '&'))) {
      out += "\\u00";
      out += hex[code >> 4];
      out += hex[code & 15];
    } else {
      out.append(utf8Text.substr(i, length));
    }
    i += length;
  }
  return out + "\"";
}

std::string jsonString(const std::string& cp437Text) {
  return jsonText(utf8FromCp437(cp437Text));
}

std::string jsonNumber(float value) {
  char text[numberRoom];
  return std::string(text, writeJsonNumber(text, value));
}

char* writeWhole(char* out, long long value) {
  if (value >= 0 && value < 100000000) {
    // Most numbers the exports write are small: time points, trucks, nodes, percentages.
    auto v = static_cast<unsigned>(value);
    if (v < 10) {
      *out = static_cast<char>('0' + v);
      return out + 1;
    }
    static constexpr char pairs[] =
        "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243"
        "4445464748495051525354555657585960616263646566676869707172737475767778798081828384858687"
        "888990919293949596979899";
    const std::size_t length = v < 100        ? 2
                               : v < 1000     ? 3
                               : v < 10000    ? 4
                               : v < 100000   ? 5
                               : v < 1000000  ? 6
                               : v < 10000000 ? 7
                                              : 8;
    std::size_t i = length;
    for (; v >= 100; v /= 100) {
      i -= 2;
      std::memcpy(out + i, pairs + std::size_t{2} * (v % 100), 2);
    }
    if (v >= 10) {
      std::memcpy(out + i - 2, pairs + std::size_t{2} * v, 2);
    } else {
      out[i - 1] = static_cast<char>('0' + v);
    }
    return out + length;
  }
  return std::to_chars(out, out + numberRoom, value).ptr;
}

char* writeJsonNumber(char* out, float value) {
  // JSON has no infinities or NaN; the loaders never store them, but stay valid regardless.
  if (!std::isfinite(value)) {
    return std::copy_n("null", 4, out);
  }
  // A whole number below 2^24 in magnitude is exact, and its shortest digits are its own
  // without the zeros at its end: written out in full unless the exponent form (d.ddde+0N)
  // is shorter, as the shortest form has it (fixed notation on a tie). -0 keeps its sign.
  if (std::fabs(value) < 16777216.0f && value == std::trunc(value) &&
      !(value == 0 && std::signbit(value))) {
    const auto whole = static_cast<long long>(value);
    long long magnitude = whole < 0 ? -whole : whole;
    // Up to five digits, or with no zero at the end, the digits are never longer.
    if (magnitude < 100000 || magnitude % 10 != 0) return writeWhole(out, whole);
    int length = 1, zeros = 0;
    for (long long rest = magnitude; rest >= 10; rest /= 10) ++length;
    while (magnitude != 0 && magnitude % 10 == 0) {
      magnitude /= 10;
      ++zeros;
    }
    const int significant = length - zeros;
    const int exponentForm = significant + (significant > 1 ? 1 : 0) + 4;
    if (length <= exponentForm) return writeWhole(out, whole);
  }
  return std::to_chars(out, out + numberRoom, value).ptr;
}

}  // namespace qx

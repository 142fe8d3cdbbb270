#include "base/Printable.h"

#include "base/CodePage437.h"

namespace qx {

std::size_t utf8SequenceLength(std::string_view text) {
  std::string_view rest = text;
  return takeUtf8(rest) ? text.size() - rest.size() : 0;
}

namespace {

bool isControl(char32_t code) {
  return code < 0x20 || (code >= 0x7f && code <= 0x9f);
}

}  // namespace

std::string printable(std::string_view text) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  const auto escape = [&](unsigned char byte) {
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xfu];
  };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = utf8SequenceLength(text.substr(i));
    // A two-byte sequence from C2 80 to C2 9F is a C1 control character.
    const bool control =
        length == 0 || (length == 1 && isControl(lead)) ||
        (length == 2 && lead == 0xc2 && static_cast<unsigned char>(text[i + 1]) <= 0x9f);
    if (!control) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      for (std::size_t k = 0; k < (length == 0 ? 1 : length); ++k) {
        escape(static_cast<unsigned char>(text[i + k]));
      }
      i += length == 0 ? 1 : length;
    }
  }
  return out;
}

}  // namespace qx

#include "base/Json.h"

#include <cmath>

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
  // JSON has no infinities or NaN; the loaders never store them, but stay valid regardless.
  if (!std::isfinite(value)) return "null";
  return shortestForm(value);
}

}  // namespace qx

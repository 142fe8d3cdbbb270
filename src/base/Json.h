#pragma once

#include <string>
#include <string_view>

namespace qx {

// A JSON string of a UTF-8 text (file names as given, messages). With `escapeMarkup`, also
// <, > and & as \u escapes, so that the string can stand inside a page's script element.
std::string jsonText(std::string_view utf8Text, bool escapeMarkup = false);
// A JSON string of a code page 437 text, as UTF-8.
std::string jsonString(const std::string& cp437Text);

// A number for JSON and CSV: the shortest form, or null for what JSON cannot hold.
std::string jsonNumber(float value);

}  // namespace qx

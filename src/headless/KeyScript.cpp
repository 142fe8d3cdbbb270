#include "headless/KeyScript.h"

#include <cstdlib>

#include "screen/CodePage437.h"
#include "screen/Keys.h"

namespace qx {
namespace {

bool validSnapName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A wait's seconds: digits with at most one decimal point among them, at most a day.
bool validSeconds(std::string_view text) {
  bool digit = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digit && std::strtod(std::string(text).c_str(), nullptr) <= 86400;
}

}  // namespace

double ScriptStep::seconds() const {
  return type == Type::wait ? std::strtod(text.c_str(), nullptr) : 0;
}

std::vector<ScriptStep> parseKeyScript(std::string_view script) {
  std::vector<ScriptStep> steps;
  long line = 1;
  std::string_view rest = script;
  auto fail = [&](const std::string& what) {
    throw KeyScriptError("line " + std::to_string(line) + ": " + what);
  };
  while (!rest.empty()) {
    char c = rest.front();
    if (c == '\r') {
      rest.remove_prefix(1);
      continue;
    }
    if (c == '\n') {
      steps.push_back({ScriptStep::Type::key, "\r"});
      ++line;
      rest.remove_prefix(1);
      continue;
    }
    if (c == '{') {
      if (rest.size() >= 2 && rest[1] == '{') {
        steps.push_back({ScriptStep::Type::key, "{"});
        rest.remove_prefix(2);
        continue;
      }
      std::size_t close = rest.find('}');
      std::size_t newline = rest.find('\n');
      if (close == std::string_view::npos ||
          (newline != std::string_view::npos && newline < close)) {
        fail("a '{' without its closing '}'");
      }
      std::string_view inner = rest.substr(1, close - 1);
      rest.remove_prefix(close + 1);
      if (inner == "Break") {
        steps.push_back({ScriptStep::Type::brk, {}});
      } else if (inner.starts_with("snap ")) {
        std::string_view name = inner.substr(5);
        if (!validSnapName(name)) {
          fail("snapshot name '" + std::string(name) + "' must be letters, digits, '-' and '_'");
        }
        steps.push_back({ScriptStep::Type::snap, std::string(name)});
      } else if (inner.starts_with("wait ")) {
        std::string_view seconds = inner.substr(5);
        if (!validSeconds(seconds)) {
          fail("wait '" + std::string(seconds) +
               "' must be a decimal number of seconds up to 86400");
        }
        steps.push_back({ScriptStep::Type::wait, std::string(seconds)});
      } else if (std::optional<std::string> key = keyTextOfScriptName(inner)) {
        steps.push_back({ScriptStep::Type::key, std::move(*key)});
      } else {
        fail("unknown key form '{" + std::string(inner) + "}'");
      }
      continue;
    }
    auto character = takeUtf8(rest);
    if (!character) fail("malformed UTF-8");
    auto code = cp437OfUnicode(*character);
    if (!code) {
      std::string shown;
      appendUtf8(shown, *character);
      fail("the character '" + shown + "' has no code page 437 form");
    }
    steps.push_back({ScriptStep::Type::key, std::string(1, static_cast<char>(*code))});
  }
  return steps;
}

}  // namespace qx

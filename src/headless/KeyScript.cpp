#include "headless/KeyScript.h"

#include <cstdlib>

#include "base/CodePage437.h"
#include "host/Keys.h"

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

bool KeyScript::decodeStep(std::string_view text, std::size_t& position, long& line,
                           ScriptStep& step) {
  auto fail = [&](const std::string& what) {
    throw KeyScriptError("line " + std::to_string(line) + ": " + what);
  };
  std::string_view rest = text.substr(position);
  while (!rest.empty() && rest.front() == '\r') rest.remove_prefix(1);
  auto done = [&](ScriptStep::Type type, std::string stepText) {
    step.type = type;
    step.text = std::move(stepText);
    position = text.size() - rest.size();
    return true;
  };
  if (rest.empty()) {
    position = text.size();
    return false;
  }
  const char c = rest.front();
  if (c == '\n') {
    ++line;
    rest.remove_prefix(1);
    return done(ScriptStep::Type::key, "\r");
  }
  if (c == '{') {
    if (rest.size() >= 2 && rest[1] == '{') {
      rest.remove_prefix(2);
      return done(ScriptStep::Type::key, "{");
    }
    // A brace form ends on its own line.
    const std::size_t close = rest.find('}');
    if (close == std::string_view::npos ||
        rest.substr(0, close).find('\n') != std::string_view::npos) {
      fail("a '{' without its closing '}'");
    }
    const std::string_view inner = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    if (inner == "Break") return done(ScriptStep::Type::brk, {});
    if (inner.starts_with("snap ")) {
      const std::string_view name = inner.substr(5);
      if (!validSnapName(name)) {
        fail("snapshot name '" + std::string(name) + "' must be letters, digits, '-' and '_'");
      }
      return done(ScriptStep::Type::snap, std::string(name));
    }
    if (inner.starts_with("wait ")) {
      const std::string_view seconds = inner.substr(5);
      if (!validSeconds(seconds)) {
        fail("wait '" + std::string(seconds) + "' must be a decimal number of seconds up to 86400");
      }
      return done(ScriptStep::Type::wait, std::string(seconds));
    }
    if (std::optional<std::string> key = keyTextOfScriptName(inner)) {
      return done(ScriptStep::Type::key, std::move(*key));
    }
    fail("unknown key form '{" + std::string(inner) + "}'");
  }
  auto character = takeUtf8(rest);
  if (!character) fail("malformed UTF-8");
  auto code = cp437OfUnicode(*character);
  if (!code) {
    std::string shown;
    appendUtf8(shown, *character);
    fail("the character '" + shown + "' has no code page 437 form");
  }
  return done(ScriptStep::Type::key, std::string(1, static_cast<char>(*code)));
}

KeyScript::KeyScript(std::string text) : text_(std::move(text)) {
  forEachStep([](const ScriptStep&) {});
  advance();
}

void KeyScript::advance() {
  hasNext_ = decodeStep(text_, position_, line_, next_);
}

ScriptStep KeyScript::take() {
  ScriptStep step = std::move(next_);
  advance();
  return step;
}

std::vector<ScriptStep> parseKeyScript(std::string_view script) {
  std::vector<ScriptStep> steps;
  KeyScript(std::string(script)).forEachStep([&](const ScriptStep& step) {
    steps.push_back(step);
  });
  return steps;
}

}  // namespace qx

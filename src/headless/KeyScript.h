#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class KeyScriptError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One step of a key script: a key press (its key text), the break key, or a snapshot.
struct ScriptStep {
  enum class Type { key, brk, snap };
  Type type;
  std::string text;  // the key text, or the snapshot's name

  bool operator==(const ScriptStep&) const = default;
};

// Reads a key script: each character a key press of that character in code page 437, a line
// feed the Enter key, carriage returns ignored, and the brace forms ({Enter}, {Up},
// {F1}..{F10}, {Break}, {{, {snap NAME}, ...). Throws KeyScriptError naming the place of
// the first fault.
std::vector<ScriptStep> parseKeyScript(std::string_view script);

}  // namespace qx

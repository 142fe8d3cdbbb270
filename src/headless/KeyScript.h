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

// One step of a key script: a key press (its key text), the break key, a snapshot, or a
// wait of simulated time.
struct ScriptStep {
  enum class Type { key, brk, snap, wait };
  Type type;
  std::string text;  // the key text, the snapshot's name, or the wait's seconds as written

  // The seconds of a wait step.
  double seconds() const;

  bool operator==(const ScriptStep&) const = default;
};

// Reads a key script: each character a key press of that character in code page 437, a line
// feed the Enter key, carriage returns ignored, and the brace forms ({Enter}, {Up},
// {F1}..{F10}, {BackTab}, {Break}, {{, {snap NAME}, {wait SECONDS}, ...). Throws KeyScriptError
// naming the place of the first fault.
std::vector<ScriptStep> parseKeyScript(std::string_view script);

}  // namespace qx

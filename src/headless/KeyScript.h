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

// A key script: each character a key press of that character in code page 437, a line feed
// the Enter key, carriage returns ignored, and the brace forms ({Enter}, {Up}, {F1}..{F10},
// {BackTab}, {Break}, {{, {snap NAME}, {wait SECONDS}, ...). The script is held as its text and its
// steps are made one at a time as they are taken, so a long script costs little more than its own
// size.
class KeyScript {
 public:
  KeyScript() = default;  // a script without steps
  // Checks the whole script. Throws KeyScriptError naming the place of the first fault.
  explicit KeyScript(std::string text);

  bool atEnd() const { return !hasNext_; }
  // The next step, which stays next until take(). Only when !atEnd().
  const ScriptStep& peek() const { return next_; }
  ScriptStep take();

  // Calls `visit` with every step from the start, whatever has been taken.
  template <typename Visit>
  void forEachStep(Visit visit) const {
    std::size_t position = 0;
    long line = 1;
    ScriptStep step;
    while (decodeStep(text_, position, line, step)) visit(step);
  }

 private:
  // Makes the step at `position` (carriage returns skipped), moving past it. False at the
  // end of the text. Throws KeyScriptError.
  static bool decodeStep(std::string_view text, std::size_t& position, long& line,
                         ScriptStep& step);
  void advance();

  std::string text_;
  std::size_t position_ = 0;  // where the step after next_ begins
  long line_ = 1;
  ScriptStep next_{ScriptStep::Type::key, {}};
  bool hasNext_ = false;
};

// Every step of a script at once. Throws KeyScriptError naming the place of the first fault.
std::vector<ScriptStep> parseKeyScript(std::string_view script);

}  // namespace qx

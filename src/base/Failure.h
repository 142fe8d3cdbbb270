#pragma once

#include <stdexcept>
#include <string>

namespace qx {

// What went wrong. The interactive program reports every kind in the same words; the
// batch commands print the message with the place where it arose.
enum class FailureKind {
  open,               // a data file cannot be opened
  endOfFile,          // a data file ends before the item asked for
  overflow,           // a number too large for single precision
  divisionByZero,     // a zero speed, or a link shorter than 3 km
  badTemplate,        // a value of the wrong kind for a template field
  badScreenPosition,  // a text position outside the screen
  badGraphics,        // an invalid viewport, window, stroke scale or stroke command
  badData,            // a data file names something that does not exist (a speed class)
  outOfMemory,        // the data needs more memory than the program can have
};

// A failure of the running program. It abandons the work in progress and is caught by the
// shell's one recovery loop. `file` is empty and `line`/`column` are 0 where no place in a
// data file is known.
class Failure : public std::runtime_error {
 public:
  Failure(FailureKind kind, const std::string& message, std::string file = {}, long line = 0,
          long column = 0)
      : std::runtime_error(message),
        kind_(kind),
        file_(std::move(file)),
        line_(line),
        column_(column) {}

  FailureKind kind() const { return kind_; }
  const std::string& file() const { return file_; }
  long line() const { return line_; }
  long column() const { return column_; }
  // True when the reason ends in a guess at what went wrong (the files given the other way
  // round), which says more than anything found before it.
  bool hinted() const { return hinted_; }
  void markHinted() { hinted_ = true; }

 private:
  FailureKind kind_;
  std::string file_;
  long line_;
  long column_;
  bool hinted_ = false;
};

// `failure` with `hint` added to its reason.
inline Failure withHint(const Failure& failure, const std::string& hint) {
  Failure hinted(failure.kind(), std::string(failure.what()) + " (" + hint + ")", failure.file(),
                 failure.line(), failure.column());
  hinted.markHinted();
  return hinted;
}

// `failure` with `context` after its reason: "unexpected end of file in node 3 of 3".
inline Failure withContext(const Failure& failure, const std::string& context) {
  return Failure(failure.kind(), std::string(failure.what()) + " " + context, failure.file(),
                 failure.line(), failure.column());
}

// True when `name` ends in `extension` (".TRA"), in any letter case.
inline bool hasExtension(const std::string& name, const std::string& extension) {
  if (name.size() < extension.size()) return false;
  for (std::size_t i = 0; i < extension.size(); ++i) {
    char c = name[name.size() - extension.size() + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != extension[i]) return false;
  }
  return true;
}

// How a failure is told to the user: "FILE:LINE:COLUMN: REASON", "FILE: REASON" where no
// place in the file is known, or the reason alone where no file is involved.
inline std::string failureText(const Failure& failure) {
  std::string text;
  if (!failure.file().empty()) {
    text = failure.file();
    if (failure.line() > 0) {
      text += ':' + std::to_string(failure.line()) + ':' + std::to_string(failure.column());
    }
    text += ": ";
  }
  return text + failure.what();
}

// The program's end by one of its own ways (Break, end of a key script). Not a failure: it
// passes through the recovery loop to the end of the program.
struct ProgramEnd {};

}  // namespace qx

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

 private:
  FailureKind kind_;
  std::string file_;
  long line_;
  long column_;
};

// The program's end by one of its own ways (Break, end of a key script). Not a failure: it
// passes through the recovery loop to the end of the program.
struct ProgramEnd {};

}  // namespace qx

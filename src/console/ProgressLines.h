#pragma once

#include <string_view>

#include "console/TextConsole.h"

namespace qx {

// A loader's progress lines: printed on the console when there is one, and nowhere when the
// batch commands load quietly.
class ProgressLines {
 public:
  explicit ProgressLines(TextConsole* console) : console_(console) {}
  void print(std::string_view text) {
    if (console_ != nullptr) console_->printText(text);
  }
  void endLine() {
    if (console_ != nullptr) console_->newLine();
  }
  // Whether the lines are shown: a loader that prints per record formats nothing otherwise.
  bool shown() const { return console_ != nullptr; }

 private:
  TextConsole* console_;
};

}  // namespace qx

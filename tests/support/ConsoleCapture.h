#pragma once

#include <memory>
#include <string>

#include "base/Failure.h"
#include "console/TextConsole.h"
#include "host/NullHost.h"
#include "screen/Display.h"

namespace qx::test {

// A text console whose screen a test reads back after calling a loader or the listing
// directly. It has no keys: any wait for a key ends the program (ProgramEnd), so a test
// that waits by mistake fails at once instead of hanging.
class ConsoleCapture {
 public:
  ConsoleCapture() : display_(std::make_unique<Display>()), console_(*display_, host_) {}

  TextConsole& console() { return console_; }
  const TextScreen& screen() const { return display_->text; }
  const TextCursor& cursor() const { return display_->textCursor; }

  // Row `row` (from 1) as printed, trailing blanks removed.
  std::string row(int row) const {
    std::string text;
    for (int column = 1; column <= TextScreen::columns; ++column) {
      text += static_cast<char>(display_->text.cell(row, column).character);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // The background colours of row `row` as hex digits, one per cell.
  std::string backgrounds(int row) const {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (int column = 1; column <= TextScreen::columns; ++column) {
      out += hex[display_->text.cell(row, column).background & 15];
    }
    return out;
  }

 private:
  std::unique_ptr<Display> display_;
  NullHost host_;
  TextConsole console_;
};

}  // namespace qx::test

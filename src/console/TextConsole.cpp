#include "console/TextConsole.h"

#include "base/CodePage437.h"
#include "base/Failure.h"
#include "host/Keys.h"

namespace qx {
namespace {

constexpr std::size_t maximumEntryLength = 255;

}  // namespace

std::string cp437(std::string_view utf8) {
  return cp437FromUtf8(utf8);
}

TextConsole::TextConsole(Display& display, Host& host) : display_(display), host_(host) {}

TextCursor& TextConsole::cursorRef() {
  return display_.graphicsShowing() ? display_.graphics.textCursor() : display_.textCursor;
}

const TextCursor& TextConsole::cursorRef() const {
  return display_.graphicsShowing() ? display_.graphics.textCursor() : display_.textCursor;
}

// The text screen as the graphics screen leaves it: empty, light grey on black, the cursor
// at the top left.
void TextConsole::resetTextScreen() {
  foreground_ = 7;
  background_ = 0;
  display_.text.border = 0;
  display_.text.cells.fill(TextCell{' ', 7, 0});
  display_.textCursor = TextCursor{};
}

void TextConsole::showTextScreen() {
  if (!display_.graphicsShowing()) return;
  display_.graphics.leaveGraphicsMode();
  resetTextScreen();
  host_.modeChanged(false);
}

void TextConsole::showGraphicsScreen() {
  display_.graphics.enterGraphicsMode();
  host_.modeChanged(true);
}

void TextConsole::showKeyPrompt() {
  setForeground(ConsoleColours::promptForeground);
  printText(keyPrompt);
  setColours(ConsoleColours::foreground, ConsoleColours::background, ConsoleColours::border);
  waitForKey();
}

void TextConsole::setColours(int foreground, int background, int border) {
  if (display_.graphicsShowing()) {
    // Only the foreground has a meaning on the graphics screen's text cells.
    display_.graphics.setTextColour(foreground);
    return;
  }
  foreground_ = foreground & 15;
  background_ = background & 7;
  display_.text.border = border & 15;
}

void TextConsole::setForeground(int foreground) {
  if (display_.graphicsShowing()) {
    display_.graphics.setTextColour(foreground);
    return;
  }
  foreground_ = foreground & 15;
}

void TextConsole::clearScreen() {
  if (display_.graphicsShowing()) {
    display_.graphics.clearViewport();
    return;
  }
  display_.text.cells.fill(TextCell{' ', static_cast<std::uint8_t>(foreground_),
                                    static_cast<std::uint8_t>(background_)});
  display_.textCursor = TextCursor{};
}

void TextConsole::blankCell(int row, int column) {
  if (display_.graphicsShowing()) {
    display_.graphics.paintCell(row, column, ' ');
  } else {
    display_.text.cell(row, column) = TextCell{' ', static_cast<std::uint8_t>(foreground_),
                                               static_cast<std::uint8_t>(background_)};
  }
}

void TextConsole::scroll() {
  if (display_.graphicsShowing()) {
    display_.graphics.scrollTextRows();
    return;
  }
  auto& cells = display_.text.cells;
  std::copy(cells.begin() + columns,
            cells.begin() + static_cast<std::ptrdiff_t>(lastPrintingRow) * columns, cells.begin());
  for (int column = 1; column <= columns; ++column) blankCell(lastPrintingRow, column);
}

void TextConsole::advanceRow() {
  TextCursor& cursor = cursorRef();
  cursor.column = 1;
  cursor.scrollWaiting = false;
  if (cursor.row >= lastPrintingRow) {
    scroll();
    cursor.row = lastPrintingRow;
  } else {
    ++cursor.row;
  }
}

void TextConsole::performWaitingScroll() {
  if (cursorRef().scrollWaiting) advanceRow();
}

void TextConsole::writeCharacter(std::uint8_t character) {
  performWaitingScroll();
  TextCursor& cursor = cursorRef();
  if (display_.graphicsShowing()) {
    display_.graphics.paintCell(cursor.row, cursor.column, character);
  } else {
    display_.text.cell(cursor.row, cursor.column) = TextCell{
        character, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  }
  if (cursor.column < columns) {
    ++cursor.column;
  } else if (cursor.row >= lastPrintingRow) {
    // The scroll waits for the next character, so a line that ends in the last cell of the
    // printing area does not push the screen up before anything follows it.
    cursor.scrollWaiting = true;
  } else {
    advanceRow();
  }
}

void TextConsole::checkBreak() {
  if (host_.breakPending()) throw ProgramEnd{};
}

void TextConsole::printText(std::string_view text) {
  checkBreak();
  const TextCursor& cursor = cursorRef();
  int column = cursor.scrollWaiting ? 1 : cursor.column;
  long length = static_cast<long>(text.size());
  if (length <= columns && column + length - 1 > columns) newLine();
  for (char c : text) writeCharacter(static_cast<std::uint8_t>(c));
}

void TextConsole::newLine() {
  checkBreak();
  performWaitingScroll();
  advanceRow();
}

void TextConsole::moveCursor(int row, int column) {
  if (row < 1 || row > rows || column < 1 || column > columns) {
    throw Failure(FailureKind::badScreenPosition, "text position " + std::to_string(row) + "," +
                                                      std::to_string(column) +
                                                      " is outside the screen");
  }
  TextCursor& cursor = cursorRef();
  cursor.row = row;
  cursor.column = column;
  cursor.scrollWaiting = false;
}

std::string TextConsole::takeKey(int timeoutMs) {
  KeyEvent event = host_.takeKey(display_, timeoutMs);
  if (event.type == KeyEvent::Type::brk) throw ProgramEnd{};
  return event.type == KeyEvent::Type::key ? event.text : std::string();
}

std::string TextConsole::pollKey() {
  return takeKey(0);
}

std::string TextConsole::pollKey(int waitMs) {
  return takeKey(waitMs);
}

std::string TextConsole::waitForKey() {
  for (;;) {
    std::string key = takeKey(-1);
    if (!key.empty()) return key;
  }
}

std::string TextConsole::readLine(std::string_view prompt) {
  checkBreak();
  for (char c : prompt) writeCharacter(static_cast<std::uint8_t>(c));
  writeCharacter('?');
  writeCharacter(' ');

  std::string line;
  auto eraseLast = [&] {
    line.pop_back();
    TextCursor& cursor = cursorRef();
    if (cursor.scrollWaiting) {
      cursor.scrollWaiting = false;  // the character stands in the cell under the cursor
    } else if (cursor.column > 1) {
      --cursor.column;
    } else if (cursor.row > 1) {
      --cursor.row;
      cursor.column = columns;
    }
    blankCell(cursor.row, cursor.column);
  };

  for (;;) {
    const std::string key = waitForKey();
    if (key == keyText(Key::enter)) break;
    if (key == keyText(Key::backspace) || key == keyText(Key::left)) {
      if (!line.empty()) eraseLast();
      continue;
    }
    if (key.size() == 2 && key[0] == '\0') continue;  // other keys without a character
    const char c = key[0];
    if (key == keyText(Key::escape)) {
      while (!line.empty()) eraseLast();
    } else if (line.size() < maximumEntryLength) {
      line += c;
      writeCharacter(static_cast<std::uint8_t>(c));
    }
  }
  newLine();
  return answerOfEntry(line);
}

std::string answerOfEntry(std::string_view line) {
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  line.remove_prefix(start);
  if (line.front() == '"') {
    line.remove_prefix(1);
    return std::string(line.substr(0, line.find('"')));
  }
  return std::string(line.substr(0, line.find(',')));
}

void TextConsole::beep() {
  host_.queueTone(beepFrequencyHz, beepDurationS);
}

}  // namespace qx

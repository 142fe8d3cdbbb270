#pragma once

#include <string>
#include <string_view>

#include "host/Host.h"
#include "screen/Display.h"

namespace qx {

// The program's colour settings, shared by all text screens.
struct ConsoleColours {
  static constexpr int foreground = 14;       // yellow
  static constexpr int background = 4;        // red
  static constexpr int border = 0;            // black
  static constexpr int promptForeground = 7;  // light grey
};

// The prompt that waits for any key before the program goes on.
inline constexpr const char* keyPrompt = " PRESS ANY KEY TO CONTINUE ";

// The 80 x 25 text screen and the keyboard. While the graphics screen is showing, cursor
// placement, the foreground colour and text output work on its text cells instead. Texts
// are code page 437. Keys, tones and time come from the host.
class TextConsole {
 public:
  static constexpr int rows = TextScreen::rows;
  static constexpr int columns = TextScreen::columns;
  static constexpr int lastPrintingRow = 24;  // row 25 never scrolls
  static constexpr double beepFrequencyHz = 799.7;
  static constexpr double beepDurationS = 0.247;

  TextConsole(Display& display, Host& host);

  Display& display() { return display_; }
  Host& host() { return host_; }

  // Switches to the text screen (empty, light grey on black) or to a fresh graphics
  // screen, and tells the host.
  void showTextScreen();
  void showGraphicsScreen();
  // Writes the key prompt in the prompt colour at the cursor, goes back to the program's
  // colours and waits for a key.
  void showKeyPrompt();
  void setColours(int foreground, int background, int border);
  void setForeground(int foreground);
  void clearScreen();
  void printText(std::string_view text);
  void newLine();
  void moveCursor(int row, int column);
  std::string readLine(std::string_view prompt);
  // The oldest waiting key text, or the empty text when none is waiting.
  std::string pollKey();
  // Like pollKey, but lets the host wait up to `waitMs` for a key first, so that a caller
  // polling in a loop does not keep the processor busy.
  std::string pollKey(int waitMs);
  // Polls until a key text is not empty and returns it.
  std::string waitForKey();
  void beep();
  // Ends the program (throws ProgramEnd) when the break key has been pressed meanwhile; for
  // long work that prints nothing, such as loading a large file.
  void checkBreak();

  const TextCursor& cursor() const { return cursorRef(); }
  int foreground() const { return foreground_; }
  int background() const { return background_; }

 private:
  TextCursor& cursorRef();
  const TextCursor& cursorRef() const;
  void writeCharacter(std::uint8_t character);
  void performWaitingScroll();
  void advanceRow();  // to column 1 of the next row, scrolling below the printing area
  void scroll();
  void blankCell(int row, int column);
  std::string takeKey(int timeoutMs);
  void resetTextScreen();

  Display& display_;
  Host& host_;
  int foreground_ = 7;
  int background_ = 0;
};

// The answer text of a collected entry line: leading blanks and tabs skipped; the text
// between double quotes (or to the end), or else the text up to the first comma.
std::string answerOfEntry(std::string_view line);

// The program's own fixed texts are written in the source as UTF-8; this gives their code
// page 437 form.
std::string cp437(std::string_view utf8);

}  // namespace qx

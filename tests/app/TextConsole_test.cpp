// The text screen's rules: where output lands, when it wraps and scrolls, what a line
// entry returns, and the text cells of the graphics screen.

#include "console/TextConsole.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "base/Failure.h"
#include "headless/Snapshot.h"

namespace qx {
namespace {

// Keys from a list; none once it is empty.
class ListHost : public Host {
 public:
  std::deque<KeyEvent> keys;
  int tones = 0;
  KeyEvent takeKey(const Display&, int timeoutMs) override {
    if (keys.empty()) {
      EXPECT_GE(timeoutMs, 0) << "the program would wait forever";
      return KeyEvent::none();
    }
    KeyEvent key = keys.front();
    keys.pop_front();
    return key;
  }
  void type(const std::string& text) {
    for (char c : text) keys.push_back(KeyEvent::key(std::string(1, c)));
  }
  void queueTone(double, double) override { ++tones; }
  double clockSeconds() override { return 0; }
  void waitUntil(const Display&, double) override {}
  void finish(const Display&) override {}
};

class ConsoleTest : public testing::Test {
 protected:
  ConsoleTest() : display(std::make_unique<Display>()), console(*display, host) {
    console.setColours(14, 4, 0);
    console.clearScreen();
  }

  std::string row(int r) const {
    std::string text;
    for (int c = 1; c <= 80; ++c) text += static_cast<char>(display->text.cell(r, c).character);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  int cursorRow() const { return console.cursor().row; }
  int cursorColumn() const { return console.cursor().column; }

  ListHost host;
  std::unique_ptr<Display> display;
  TextConsole console;
};

TEST_F(ConsoleTest, ClearScreenMakesEveryCellABlankInTheCurrentColours) {
  console.printText("ABC");
  console.clearScreen();
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(display->text.cell(r, c), (TextCell{' ', 14, 4}));
    }
  }
  EXPECT_EQ(cursorRow(), 1);
  EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(ConsoleTest, LineFitRuleMovesWholePiecesAndExemptsLongTexts) {
  console.printText(std::string(79, 'a'));
  console.newLine();
  EXPECT_EQ(cursorRow(), 2);  // 79 characters and a line end take one row
  console.printText(std::string(80, 'b'));
  console.newLine();
  EXPECT_EQ(cursorRow(), 4);  // 80 characters wrap by themselves: the row after is empty
  EXPECT_EQ(row(3), "");

  for (int i = 0; i < 27; ++i) console.printText("xyz");
  EXPECT_EQ(row(4), std::string(78, ' ').replace(0, 78, [] {
    std::string s;
    for (int i = 0; i < 26; ++i) s += "xyz";
    return s;
  }()));
  EXPECT_EQ(row(5), "xyz");

  console.newLine();
  console.printText("12345");
  console.printText(std::string(90, 'L'));  // longer than a row: no line end before it
  EXPECT_EQ(row(6), "12345" + std::string(75, 'L'));
  EXPECT_EQ(row(7), std::string(15, 'L'));
}

TEST_F(ConsoleTest, EmptyTextWritesNothing) {
  console.printText("ab");
  console.printText("");
  EXPECT_EQ(cursorColumn(), 3);
}

TEST_F(ConsoleTest, ScrollMovesRowsUpAndLeavesRowTwentyFiveAlone) {
  console.moveCursor(25, 1);
  console.printText("STATUS");
  console.moveCursor(1, 1);
  for (int r = 1; r <= 24; ++r) {
    console.printText("row " + std::to_string(r));
    console.newLine();
  }
  EXPECT_EQ(row(1), "row 2");
  EXPECT_EQ(row(23), "row 24");
  EXPECT_EQ(row(24), "");
  EXPECT_EQ(row(25), "STATUS");
  EXPECT_EQ(cursorRow(), 24);
  EXPECT_EQ(display->text.cell(24, 1), (TextCell{' ', 14, 4}));
}

TEST_F(ConsoleTest, TextEndingInTheLastCellWaitsWithItsScroll) {
  console.moveCursor(23, 1);
  console.printText("above");
  console.moveCursor(24, 71);
  console.printText("0123456789");  // ends exactly in column 80 of row 24
  EXPECT_EQ(row(23), "above");
  EXPECT_TRUE(console.cursor().scrollWaiting);
  console.printText("N");  // the waiting scroll happens now, and no extra line
  EXPECT_EQ(row(22), "above");
  EXPECT_EQ(row(24), "N");
  EXPECT_EQ(cursorColumn(), 2);
}

TEST_F(ConsoleTest, WaitingScrollIsDroppedByMoveCursorAndDoneByNewLine) {
  console.moveCursor(23, 1);
  console.printText("above");
  console.moveCursor(24, 71);
  console.printText("0123456789");
  console.moveCursor(10, 1);
  console.printText("x");
  EXPECT_EQ(row(23), "above");  // nothing scrolled

  console.moveCursor(24, 71);
  console.printText("0123456789");
  // The waiting scroll, then the line end from row 24: as anywhere else, a text that
  // filled its row leaves an empty row after it.
  console.newLine();
  EXPECT_EQ(row(21), "above");
  EXPECT_EQ(row(22), std::string(70, ' ') + "0123456789");
  EXPECT_EQ(row(23), "");
  EXPECT_EQ(cursorRow(), 24);
}

TEST_F(ConsoleTest, MoveCursorOutsideTheScreenIsAFailure) {
  for (auto [r, c] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) {
    EXPECT_THROW(console.moveCursor(r, c), Failure) << r << "," << c;
  }
  EXPECT_NO_THROW(console.moveCursor(25, 80));
}

TEST_F(ConsoleTest, ReadLineShowsPromptAndQuestionMarkAndEndsTheLine) {
  host.type("  NAME.NET,more\r");
  std::string answer = console.readLine(" NETWORK DATA   FILE NAME (with .net extension):");
  EXPECT_EQ(answer, "NAME.NET");
  EXPECT_EQ(row(1), " NETWORK DATA   FILE NAME (with .net extension):?   NAME.NET,more");
  EXPECT_EQ(cursorRow(), 2);
  EXPECT_EQ(cursorColumn(), 1);
}

TEST_F(ConsoleTest, BackspaceAndLeftArrowBlankAcrossTheRowStart) {
  console.moveCursor(1, 75);
  host.type("ABCDEFG");  // echoed from column 77 on: A to D on row 1, E F G on row 2
  host.keys.push_back(KeyEvent::key("\b"));
  host.keys.push_back(KeyEvent::key(std::string{'\0', 75}));  // Left arrow
  host.keys.push_back(KeyEvent::key("\b"));
  host.keys.push_back(KeyEvent::key("\b"));
  host.type("Z\r");
  std::string answer = console.readLine("");
  EXPECT_EQ(answer, "ABCZ");
  EXPECT_EQ(row(1), std::string(74, ' ') + "? ABCZ");
  EXPECT_EQ(row(2), "");
}

TEST_F(ConsoleTest, EscapeClearsTheEntryAndOtherSpecialKeysDoNothing) {
  host.type("WRONG");
  host.keys.push_back(KeyEvent::key("\x1b"));
  host.keys.push_back(KeyEvent::key(std::string{'\0', 72}));  // Up
  host.keys.push_back(KeyEvent::key("\b"));                   // nothing left to remove
  host.type("OK\r");
  EXPECT_EQ(console.readLine("P"), "OK");
  EXPECT_EQ(row(1), "P? OK");
}

TEST_F(ConsoleTest, EntryTakesAtMost255Characters) {
  host.type(std::string(300, 'k') + "\r");
  EXPECT_EQ(console.readLine("").size(), 255u);
}

TEST_F(ConsoleTest, PollKeyGivesSpecialKeysAsTwoCharactersThenNothing) {
  host.keys.push_back(KeyEvent::key(std::string{'\0', 75}));
  const std::string key = console.pollKey();
  ASSERT_EQ(key.size(), 2u);
  EXPECT_EQ(key[0], '\0');
  EXPECT_EQ(key[1], 75);
  EXPECT_EQ(console.pollKey(), "");
}

TEST_F(ConsoleTest, BreakEndsALineEntryAtOnce) {
  host.type("AB");
  host.keys.push_back(KeyEvent::breakKey());
  EXPECT_THROW(console.readLine(""), ProgramEnd);
}

TEST_F(ConsoleTest, BeepQueuesATone) {
  console.beep();
  console.beep();
  EXPECT_EQ(host.tones, 2);
}

struct EntryCase {
  const char* line;
  const char* answer;
};
void PrintTo(const EntryCase& entry, std::ostream* out) {
  *out << '"' << entry.line << '"';
}
class AnswerOfEntry : public testing::TestWithParam<EntryCase> {};
TEST_P(AnswerOfEntry, TakesTheAnswerFromTheCollectedLine) {
  EXPECT_EQ(answerOfEntry(GetParam().line), GetParam().answer);
}
INSTANTIATE_TEST_SUITE_P(Lines, AnswerOfEntry,
                         testing::Values(EntryCase{"", ""}, EntryCase{"   ", ""},
                                         EntryCase{" \t X", "X"}, EntryCase{"A,B", "A"},
                                         EntryCase{"A B  ", "A B  "}, EntryCase{"\"A,B\" C", "A,B"},
                                         EntryCase{"\"open, to end", "open, to end"},
                                         EntryCase{"\"", ""}, EntryCase{",X", ""},
                                         EntryCase{"\tX", "X"}));

TEST_F(ConsoleTest, LeavingGraphicsBringsBackAnEmptyGreyOnBlackScreen) {
  console.printText("TEXT");
  display->graphics.enterGraphicsMode();
  EXPECT_EQ(console.cursor().row, 1);
  console.showTextScreen();
  EXPECT_FALSE(display->graphicsShowing());
  EXPECT_EQ(display->text.cell(1, 1), (TextCell{' ', 7, 0}));
  EXPECT_EQ(console.foreground(), 7);
  EXPECT_EQ(console.background(), 0);
  EXPECT_EQ(cursorRow(), 1);
  EXPECT_EQ(cursorColumn(), 1);
}

// A font whose every glyph is a full block, so painted cells are easy to see.
Font solidFont() {
  std::array<Font::Glyph, 256> glyphs{};
  for (auto& glyph : glyphs) glyph.fill(0xFF);
  glyphs[' '].fill(0);
  return Font(glyphs);
}

TEST_F(ConsoleTest, OnTheGraphicsScreenTextPaintsWholeCellsInTheTextColour) {
  const Font font = solidFont();
  display->graphics.setFont(&font);
  display->graphics.enterGraphicsMode();
  GraphicsSurface& surface = display->graphics;
  console.moveCursor(1, 58);
  console.printText("B");
  console.setColours(7, 4, 3);  // only the foreground counts here
  console.moveCursor(1, 58);
  console.printText("A");
  for (int y = 0; y < 16; ++y) {
    for (int x = 456; x <= 463; ++x) ASSERT_EQ(surface.pixel(x, y), 7) << x << "," << y;
  }
  EXPECT_EQ(surface.pixel(464, 0), 0);
  EXPECT_EQ(display->text.border, 0);
  EXPECT_EQ(console.cursor().column, 59);
}

TEST_F(ConsoleTest, GraphicsScrollMovesTheTextBandAndKeepsTheRest) {
  const Font font = solidFont();
  display->graphics.setFont(&font);
  display->graphics.enterGraphicsMode();
  GraphicsSurface& surface = display->graphics;
  surface.drawLine(0, 470, 639, 470, 9);  // below the text grid
  console.moveCursor(2, 1);
  console.printText("X");  // pixel rows 16 to 31
  console.moveCursor(25, 1);
  console.printText("Z");  // pixel rows 384 to 399
  console.moveCursor(24, 1);
  console.newLine();                   // scrolls
  EXPECT_EQ(surface.pixel(0, 0), 15);  // row 2 has moved to row 1
  EXPECT_EQ(surface.pixel(0, 16), 0);
  EXPECT_EQ(surface.pixel(0, 384), 15);  // row 25 stays
  EXPECT_EQ(surface.pixel(5, 470), 9);
  EXPECT_EQ(console.cursor().row, 24);
}

}  // namespace
}  // namespace qx

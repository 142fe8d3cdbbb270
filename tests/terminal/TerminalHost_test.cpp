// The terminal host's pure parts: the key decoder, the colour mapping, the picture's
// cell picture and the frame updates, checked through a small terminal emulator that applies
// the escape sequences the renderer writes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/CodePage437.h"
#include "screen/Display.h"
#include "screen/Palette.h"
#include "terminal/KeyDecoder.h"
#include "terminal/TerminalHost.h"
#include "terminal/TerminalRenderer.h"

namespace qx {
namespace {

// ---------------------------------------------------------------------------------------
// Key decoder

constexpr const char* breakMark = "<break>";

std::string describe(const std::vector<KeyEvent>& events) {
  std::string out;
  for (const KeyEvent& event : events) {
    if (!out.empty()) out += ' ';
    if (event.type == KeyEvent::Type::brk) {
      out += breakMark;
      continue;
    }
    for (char c : event.text) out += std::to_string(static_cast<unsigned char>(c)) + ",";
    out.pop_back();
  }
  return out;
}

std::string keys(std::initializer_list<std::string> texts) {
  std::vector<KeyEvent> events;
  for (const std::string& text : texts) {
    events.push_back(text == breakMark ? KeyEvent::breakKey() : KeyEvent::key(text));
  }
  return describe(events);
}

// The scan codes of the keys that type no character.
namespace scanCode {
constexpr char f1 = 59;  // F1 to F10 are 59 to 68
constexpr char home = 71;
constexpr char up = 72;
constexpr char pageUp = 73;
constexpr char left = 75;
constexpr char right = 77;
constexpr char end = 79;
constexpr char down = 80;
constexpr char pageDown = 81;
constexpr char insert = 82;
constexpr char del = 83;
}  // namespace scanCode

std::string ext(char scan) {
  return std::string{'\0', scan};
}
std::string fn(int number) {
  return ext(static_cast<char>(scanCode::f1 + number - 1));
}

// Feeds the chunks one after the other (as separate reads), then lets the Escape wait run
// out.
std::string decode(const std::vector<std::string>& chunks, KeyDecoder decoder = KeyDecoder()) {
  std::vector<KeyEvent> events;
  for (const std::string& chunk : chunks) decoder.feed(chunk, events);
  decoder.flush(events);
  return describe(events);
}

struct KeyCase {
  std::string bytes;
  std::string expected;
};

TEST(TerminalKeyDecoder, DecodesEachKeyForm) {
  const std::vector<KeyCase> cases = {
      {"a", keys({"a"})},
      {"Z9", keys({"Z", "9"})},
      {"\r", keys({"\r"})},
      {"\n", keys({"\r"})},
      {"\r\n", keys({"\r"})},  // CR LF is one Enter
      {"\r\r", keys({"\r", "\r"})},
      {"\n\n", keys({"\r", "\r"})},
      {"\x7f", keys({"\b"})},
      {"\b", keys({"\b"})},
      {"\t", keys({"\t"})},
      {"\x03", keys({breakMark})},
      {std::string(1, '\0'), keys({ext(3)})},
      // cursor keys, normal and application mode, with and without modifiers
      {"\x1b[A", keys({ext(scanCode::up)})},
      {"\x1bOA", keys({ext(scanCode::up)})},
      {"\x1b[1;5A", keys({ext(scanCode::up)})},
      {"\x1b[B", keys({ext(scanCode::down)})},
      {"\x1bOB", keys({ext(scanCode::down)})},
      {"\x1b[C", keys({ext(scanCode::right)})},
      {"\x1b[D", keys({ext(scanCode::left)})},
      {"\x1bOD", keys({ext(scanCode::left)})},
      {"\x1b[1;2D", keys({ext(scanCode::left)})},
      // editing keys
      {"\x1b[H", keys({ext(scanCode::home)})},
      {"\x1bOH", keys({ext(scanCode::home)})},
      {"\x1b[1~", keys({ext(scanCode::home)})},
      {"\x1b[7~", keys({ext(scanCode::home)})},
      {"\x1b[F", keys({ext(scanCode::end)})},
      {"\x1bOF", keys({ext(scanCode::end)})},
      {"\x1b[4~", keys({ext(scanCode::end)})},
      {"\x1b[8~", keys({ext(scanCode::end)})},
      {"\x1b[5~", keys({ext(scanCode::pageUp)})},
      {"\x1b[6~", keys({ext(scanCode::pageDown)})},
      {"\x1b[2~", keys({ext(scanCode::insert)})},
      {"\x1b[3~", keys({ext(scanCode::del)})},
      {"\x1b[3;5~", keys({ext(scanCode::del)})},
      // function keys: xterm, VT220, Linux console, modified
      {"\x1bOP", keys({fn(1)})},
      {"\x1b[11~", keys({fn(1)})},
      {"\x1b[[A", keys({fn(1)})},
      {"\x1b[1;2P", keys({fn(1)})},
      {"\x1bOQ", keys({fn(2)})},
      {"\x1b[12~", keys({fn(2)})},
      {"\x1bOR", keys({fn(3)})},
      {"\x1b[13~", keys({fn(3)})},
      {"\x1bOS", keys({fn(4)})},
      {"\x1b[14~", keys({fn(4)})},
      {"\x1b[15~", keys({fn(5)})},
      {"\x1b[[E", keys({fn(5)})},
      {"\x1b[17~", keys({fn(6)})},
      {"\x1b[18~", keys({fn(7)})},
      {"\x1b[19~", keys({fn(8)})},
      {"\x1b[20~", keys({fn(9)})},
      {"\x1b[21~", keys({fn(10)})},
      {"\x1b[21;2~", keys({fn(10)})},
      // UTF-8 characters become code page 437; characters it lacks are dropped
      {"\xc3\xa9", keys({"\x82"})},      // é
      {"\xe2\x96\x91", keys({"\xb0"})},  // ░
      {"\xe2\x95\x90", keys({"\xcd"})},  // ═
      {"\xe2\x82\xac", ""},              // €
      {"x\xe4\xb8\xadx", keys({"x", "x"})},
      // malformed UTF-8 is skipped byte by byte
      {"\xff", ""},
      {"\x80"
       "a",
       keys({"a"})},
      {"\xc3(", keys({"("})},
      {"\xc3", ""},
      // several keys in one read
      {"ab\x1b[Ac", keys({"a", "b", ext(scanCode::up), "c"})},
      {"\x1b[A\x1b[B", keys({ext(scanCode::up), ext(scanCode::down)})},
      // Escape on its own, Alt+key, Escape before a sequence
      {"\x1b", keys({"\x1b"})},
      {"\x1bx", keys({"\x1b", "x"})},
      {"\x1b\x1b", keys({"\x1b", "\x1b"})},
      {"\x1b\x1b[A", keys({"\x1b", ext(scanCode::up)})},
      {"\x1b[", keys({"\x1b", "["})},
      // sequences that are no keys are swallowed whole
      {"\x1b[99~x", keys({"x"})},
      {"\x1b[?1;2c", ""},
      {"\x1b[12;40R", ""},  // a cursor report, not F3
      {"\x1b[200~hi\x1b[201~", keys({"h", "i"})},
      {"\x1b[<0;3;4M", ""},
      {"\x1b[\x01", keys({"\x01"})},  // a broken sequence: the byte after it still counts
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(decode({c.bytes}), c.expected) << "bytes: " << describe({KeyEvent::key(c.bytes)});
  }
}

TEST(TerminalKeyDecoder, JoinsSequencesSplitOverReads) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"\x1b", "[", "1", "5~"}, keys({fn(5)})},
      {{"\x1b[", "A"}, keys({ext(scanCode::up)})},
      {{"\x1b", "OP"}, keys({fn(1)})},
      {{"\x1b[", "[", "B"}, keys({fn(2)})},
      {{"\xc3", "\xa9"}, keys({"\x82"})},
      {{"\xe2", "\x95", "\x94"}, keys({"\xc9"})},  // ╔
      {{"\r", "\n"}, keys({"\r"})},
  };
  for (const auto& [chunks, expected] : cases) {
    KeyDecoder decoder;
    std::vector<KeyEvent> events;
    for (std::size_t i = 0; i + 1 < chunks.size(); ++i) {
      decoder.feed(chunks[i], events);
      if (chunks[i] != "\r") {
        EXPECT_TRUE(decoder.pending()) << "after chunk " << i;
      }
    }
    decoder.feed(chunks.back(), events);
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(describe(events), expected);
  }
}

TEST(TerminalKeyDecoder, LoneEscapeWaitsUntilFlushed) {
  KeyDecoder decoder;
  std::vector<KeyEvent> events;
  decoder.feed("\x1b", events);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(decoder.pending());
  decoder.flush(events);
  EXPECT_EQ(describe(events), keys({"\x1b"}));
  EXPECT_FALSE(decoder.pending());

  // After the flush the decoder starts afresh: a later sequence is whole again.
  events.clear();
  decoder.feed("\x1b[D", events);
  EXPECT_EQ(describe(events), keys({ext(scanCode::left)}));

  // A flush with nothing waiting does nothing.
  events.clear();
  decoder.flush(events);
  EXPECT_TRUE(events.empty());
}

TEST(TerminalKeyDecoder, TakesTheTerminalDescriptionsOwnSequences) {
  // A form no built-in rule knows, and one that overrides a built-in meaning.
  KeyDecoder decoder({{"\x1b[[Z", fn(1)}, {"\x1bOP", ext(scanCode::end)}, {"x", "y"}});
  EXPECT_EQ(decode({"\x1b[[Z"}, decoder), keys({fn(1)}));
  EXPECT_EQ(decode({"\x1b[", "[", "Z"}, decoder), keys({fn(1)}));
  EXPECT_EQ(decode({"\x1bOP"}, decoder), keys({ext(scanCode::end)}));
  EXPECT_EQ(decode({"\x1b[A"}, decoder), keys({ext(scanCode::up)}));
  EXPECT_EQ(decode({"x"}, decoder), keys({"x"}));  // single bytes keep their meaning
}

TEST(TerminalKeyDecoder, AnyBytesGiveWellFormedKeysAndBoundedState) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> byte(0, 255);
  const std::string favourites = "\x1b[O;~0123456789ABCDPQRS\xc3\xe2\x82";
  for (int round = 0; round < 200; ++round) {
    KeyDecoder decoder;
    std::vector<KeyEvent> events;
    for (int chunk = 0; chunk < 20; ++chunk) {
      std::string bytes;
      for (int i = random() % 16; i > 0; --i) {
        bytes += random() % 2 ? static_cast<char>(byte(random))
                              : favourites[random() % favourites.size()];
      }
      decoder.feed(bytes, events);
    }
    decoder.flush(events);
    EXPECT_FALSE(decoder.pending());
    for (const KeyEvent& event : events) {
      if (event.type == KeyEvent::Type::brk) continue;
      ASSERT_EQ(event.type, KeyEvent::Type::key);
      const bool character = event.text.size() == 1;
      const bool extended = event.text.size() == 2 && event.text[0] == '\0';
      EXPECT_TRUE(character || extended) << describe({event});
    }
  }
  // An endless parameter list is cut off rather than collected.
  KeyDecoder decoder;
  std::vector<KeyEvent> events;
  decoder.feed("\x1b[" + std::string(100000, '1'), events);
  EXPECT_FALSE(decoder.pending());
}

// ---------------------------------------------------------------------------------------
// Colours

TEST(TerminalColours, MapsColourNumbersToAnsiOrder) {
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(ansiOfColour(colour), expected[colour % 8]) << colour;
  }
  EXPECT_EQ(sgrOf(14, 4, ColourDepth::ansi16), "\x1b[93;41m");  // yellow on red
  EXPECT_EQ(sgrOf(1, 6, ColourDepth::ansi16), "\x1b[34;43m");   // blue on brown
  EXPECT_EQ(sgrOf(7, 0, ColourDepth::ansi16), "\x1b[37;40m");
  EXPECT_EQ(sgrOf(9, 12, ColourDepth::ansi16), "\x1b[94;101m");
  EXPECT_EQ(sgrOf(8, 15, ColourDepth::ansi16), "\x1b[90;107m");
}

TEST(TerminalColours, WritesExactValuesInTrueColour) {
  EXPECT_EQ(sgrOf(14, 4, ColourDepth::trueColour), "\x1b[38;2;255;255;85;48;2;170;0;0m");
  EXPECT_EQ(sgrOf(6, 8, ColourDepth::trueColour), "\x1b[38;2;170;85;0;48;2;85;85;85m");
}

TEST(TerminalColours, ChoosesTheDepthFromTheEnvironment) {
  EXPECT_EQ(colourDepthOf("truecolor", 8), ColourDepth::trueColour);
  EXPECT_EQ(colourDepthOf("24bit", -1), ColourDepth::trueColour);
  EXPECT_EQ(colourDepthOf(nullptr, 1 << 24), ColourDepth::trueColour);
  EXPECT_EQ(colourDepthOf(nullptr, 256), ColourDepth::ansi16);
  EXPECT_EQ(colourDepthOf("", -1), ColourDepth::ansi16);
  EXPECT_EQ(colourDepthOf("yes", 8), ColourDepth::ansi16);
}

// ---------------------------------------------------------------------------------------
// A terminal emulator just large enough for what the renderer writes: cursor moves, colours
// (24-bit or ANSI, read back as colour numbers), cursor visibility and UTF-8 characters.

class Emulator {
 public:
  struct Cell {
    char32_t character = U' ';
    int foreground = -1;
    int background = -1;
  };

  Emulator(int width, int height)
      : width_(width), height_(height), cells_(static_cast<std::size_t>(width) * height) {}

  // Applies `bytes`; fails the test on anything it does not know.
  void apply(std::string_view bytes) {
    while (!bytes.empty()) {
      if (bytes.front() == '\x1b') {
        ASSERT_GE(bytes.size(), 3u);
        ASSERT_EQ(bytes[1], '[');
        std::size_t end = 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
        ASSERT_LT(end, bytes.size());
        sequence(bytes.substr(2, end - 2), bytes[end]);
        bytes.remove_prefix(end + 1);
        continue;
      }
      std::optional<char32_t> character = takeUtf8(bytes);
      ASSERT_TRUE(character.has_value());
      ASSERT_GE(*character, 0x20u) << "control character written";
      ASSERT_TRUE(row_ >= 1 && row_ <= height_ && column_ >= 1 && column_ <= width_)
          << "written outside the screen at " << row_ << "," << column_;
      Cell& cell = at(row_, column_);
      cell = Cell{*character, foreground_, background_};
      ++written_;
      ++column_;  // past the last column the cursor is nowhere until it is moved
    }
  }

  Cell& at(int row, int column) { return cells_[(row - 1) * width_ + (column - 1)]; }
  std::string rowText(int row, int from, int count) {
    std::string out;
    for (int column = from; column < from + count; ++column)
      appendUtf8(out, at(row, column).character);
    return out;
  }
  int written() const { return written_; }
  void resetCount() { written_ = 0; }
  bool cursorVisible() const { return cursorVisible_; }
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  static int colourOfRgb(int red, int green, int blue) {
    for (int colour = 0; colour < 16; ++colour) {
      const Rgb& rgb = standardPalette[colour];
      if (rgb.red == red && rgb.green == green && rgb.blue == blue) return colour;
    }
    ADD_FAILURE() << "colour outside the palette";
    return -1;
  }

  void sequence(std::string_view parameters, char final) {
    std::vector<int> numbers;
    if (!parameters.empty() && parameters.front() == '?') {
      ASSERT_TRUE(parameters == "?25" && (final == 'h' || final == 'l'));
      cursorVisible_ = final == 'h';
      return;
    }
    std::string text(parameters);
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find(';', start);
      if (end == std::string::npos) end = text.size();
      numbers.push_back(end > start ? std::stoi(text.substr(start, end - start)) : 0);
      start = end + 1;
    }
    if (final == 'H') {
      ASSERT_EQ(numbers.size(), 2u);
      row_ = numbers[0];
      column_ = numbers[1];
      return;
    }
    ASSERT_EQ(final, 'm');
    static constexpr int colourOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      int n = numbers[i];
      if (n == 0) {
        foreground_ = background_ = -1;
      } else if ((n == 38 || n == 48) && i + 4 < numbers.size() && numbers[i + 1] == 2) {
        int colour = colourOfRgb(numbers[i + 2], numbers[i + 3], numbers[i + 4]);
        (n == 38 ? foreground_ : background_) = colour;
        i += 4;
      } else if (n >= 30 && n <= 37) {
        foreground_ = colourOfAnsi[n - 30];
      } else if (n >= 90 && n <= 97) {
        foreground_ = 8 + colourOfAnsi[n - 90];
      } else if (n >= 40 && n <= 47) {
        background_ = colourOfAnsi[n - 40];
      } else if (n >= 100 && n <= 107) {
        background_ = 8 + colourOfAnsi[n - 100];
      } else {
        ADD_FAILURE() << "unexpected SGR " << n;
      }
    }
  }

  int width_, height_;
  std::vector<Cell> cells_;
  int row_ = 1, column_ = 1;
  int foreground_ = -1, background_ = -1;
  bool cursorVisible_ = true;
  int written_ = 0;
};

std::unique_ptr<Display> titleLikeDisplay() {
  auto display = std::make_unique<Display>();
  display->text.cells.fill(TextCell{' ', 14, 4});
  display->text.border = 0;
  const std::string top = cp437FromUtf8("╔══════╗");
  for (std::size_t i = 0; i < top.size(); ++i) {
    display->text.cell(1, 10 + static_cast<int>(i)).character = static_cast<std::uint8_t>(top[i]);
  }
  display->text.cell(25, 80) = TextCell{'Z', 15, 1};
  display->text.cell(2, 1) = TextCell{0, 7, 4};  // code 0 shows as a blank
  display->textCursor = TextCursor{23, 77, false};
  return display;
}

// ---------------------------------------------------------------------------------------
// Text screen

TEST(TerminalRendering, DrawsTheTextScreenCentredWithItsColours) {
  for (ColourDepth depth : {ColourDepth::trueColour, ColourDepth::ansi16}) {
    auto display = titleLikeDisplay();
    TerminalRenderer renderer(depth);
    Emulator terminal(100, 30);
    terminal.apply(renderer.update(*display, 100, 30));
    ASSERT_FALSE(testing::Test::HasFailure());
    EXPECT_EQ(terminal.written(), 100 * 30);  // the first picture writes every cell

    // The 80 x 25 screen stands at column 11, row 3; the margin is in the border colour.
    EXPECT_EQ(terminal.rowText(3, 20, 8), "╔══════╗");
    EXPECT_EQ(terminal.at(3, 20).foreground, 14);
    EXPECT_EQ(terminal.at(3, 20).background, 4);
    EXPECT_EQ(terminal.at(4, 11).character, U' ');
    EXPECT_EQ(terminal.at(4, 11).background, 4);
    EXPECT_EQ(terminal.at(27, 90).character, U'Z');
    EXPECT_EQ(terminal.at(27, 90).foreground, 15);
    EXPECT_EQ(terminal.at(27, 90).background, 1);
    EXPECT_EQ(terminal.at(1, 1).background, 0);
    EXPECT_EQ(terminal.at(15, 10).background, 0);
    EXPECT_EQ(terminal.at(15, 91).background, 0);
    EXPECT_EQ(terminal.at(28, 50).background, 0);

    // The cursor is shown at the console's cursor.
    EXPECT_TRUE(terminal.cursorVisible());
    EXPECT_EQ(terminal.row(), 3 + 23 - 1);
    EXPECT_EQ(terminal.column(), 11 + 77 - 1);
  }
}

TEST(TerminalRendering, UpdatesOnlyTheCellsThatChanged) {
  auto display = titleLikeDisplay();
  TerminalRenderer renderer(ColourDepth::trueColour);
  Emulator terminal(100, 30);
  terminal.apply(renderer.update(*display, 100, 30));

  // Nothing changed: nothing is written at all.
  EXPECT_EQ(renderer.update(*display, 100, 30), "");

  // Two characters and one colour change: three cells written, the rest left alone.
  display->text.cell(5, 5).character = 'A';
  display->text.cell(5, 6).character = 'B';
  display->text.cell(20, 70).background = 2;
  terminal.resetCount();
  std::string bytes = renderer.update(*display, 100, 30);
  terminal.apply(bytes);
  EXPECT_EQ(terminal.written(), 3);
  EXPECT_EQ(terminal.rowText(7, 15, 2), "AB");
  EXPECT_EQ(terminal.at(22, 80).background, 2);
  EXPECT_EQ(terminal.at(22, 80).foreground, 14);
  // The neighbours A and B share one cursor move.
  EXPECT_EQ(bytes.find("\x1b[7;16H"), std::string::npos);

  // Only the cursor moved: the cursor moves, no cell is written.
  display->textCursor = TextCursor{1, 1, false};
  terminal.resetCount();
  bytes = renderer.update(*display, 100, 30);
  terminal.apply(bytes);
  EXPECT_EQ(terminal.written(), 0);
  EXPECT_EQ(terminal.row(), 3);
  EXPECT_EQ(terminal.column(), 11);

  // After the terminal lost its picture, every cell is written again.
  renderer.invalidate();
  terminal.resetCount();
  terminal.apply(renderer.update(*display, 100, 30));
  EXPECT_EQ(terminal.written(), 100 * 30);
}

TEST(TerminalRendering, FollowsANewSizeAndAsksForEnoughRoom) {
  auto display = titleLikeDisplay();
  TerminalRenderer renderer(ColourDepth::ansi16);
  {
    Emulator terminal(70, 20);
    terminal.apply(renderer.update(*display, 70, 20));
    EXPECT_NE(terminal.rowText(1, 1, 70).find("at least 80 x 24 (it is 70 x 20)"),
              std::string::npos)
        << terminal.rowText(1, 1, 70);
    EXPECT_EQ(terminal.rowText(2, 1, 70), std::string(70, ' '));
    EXPECT_FALSE(terminal.cursorVisible());
  }
  {
    Emulator terminal(30, 10);  // too narrow even for the long request
    terminal.apply(renderer.update(*display, 30, 10));
    EXPECT_EQ(terminal.rowText(1, 1, 30), "Enlarge to 80x24 (now 30x10)  ");
  }
  {
    Emulator terminal(80, 25);  // exactly large enough: the screen fills it
    terminal.apply(renderer.update(*display, 80, 25));
    EXPECT_EQ(terminal.written(), 80 * 25);
    EXPECT_EQ(terminal.rowText(1, 10, 8), "╔══════╗");
    EXPECT_EQ(terminal.at(25, 80).character, U'Z');
    EXPECT_TRUE(terminal.cursorVisible());
  }
}

// A terminal of 24 rows shows the screen without a row it can spare: the last when it is
// blank, else the first, else the lowest blank one, else the 24th (the 25th shown in its
// place). A failure's
// reason, which has no line under the screen there or at exactly 25 rows, stands over the
// last row while the host asks, and the row comes back afterwards.
TEST(TerminalRendering, FitsTheScreenInto24RowsAndTheStatusOverTheLastRow) {
  struct Case {
    const char* what;
    bool clearFirst, clearLast;
    int lastBlank;                      // the lowest blank row between; 0 for none
    int boxRow, yRow, zRow, cursorRow;  // terminal rows; 0 where not shown
  };
  // The box on row 1, Y on row 24, Z on row 25, the cursor on row 23 of the screen.
  const Case cases[] = {
      {"the last row blank: rows 1 to 24", false, true, 22, 1, 24, 0, 23},
      {"the first row blank: rows 2 to 25", true, false, 22, 0, 23, 24, 22},
      {"a blank row between: the rows below it one up", false, false, 12, 1, 23, 24, 22},
      {"none blank: the 25th over the 24th", false, false, 0, 1, 0, 24, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto display = titleLikeDisplay();
    for (int column = 1; column <= 80; ++column) {
      if (c.clearFirst) display->text.cell(1, column) = TextCell{' ', 14, 4};
      if (c.clearLast) display->text.cell(25, column) = TextCell{' ', 14, 4};
    }
    display->text.cell(24, 3).character = 'Y';  // row 24 holds text too
    for (int row = 2; row <= 22; ++row) {
      if (row != c.lastBlank) display->text.cell(row, 40).character = '.';
    }
    TerminalRenderer renderer(ColourDepth::ansi16);
    Emulator terminal(80, 24);
    terminal.apply(renderer.update(*display, 80, 24));
    EXPECT_EQ(terminal.written(), 80 * 24);
    if (c.boxRow > 0) {
      EXPECT_EQ(terminal.rowText(c.boxRow, 10, 8), "╔══════╗");
    }
    if (c.zRow > 0) {
      EXPECT_EQ(terminal.at(c.zRow, 80).character, U'Z');
    }
    for (int row = 22; row <= 24; ++row) {
      EXPECT_EQ(terminal.at(row, 3).character, row == c.yRow ? U'Y' : U' ') << row;
    }
    EXPECT_EQ(terminal.row(), c.cursorRow);
    EXPECT_TRUE(terminal.cursorVisible());

    renderer.setStatus("nope.net: no such file");
    terminal.apply(renderer.update(*display, 80, 24));
    EXPECT_EQ(terminal.at(24, 80).character, c.zRow == 24 ? U'Z' : U' ') << "no status by default";
    renderer.showStatusOverLastRow(true);
    terminal.apply(renderer.update(*display, 80, 24));
    EXPECT_EQ(terminal.rowText(24, 1, 80), "nope.net: no such file" + std::string(58, ' '));
    EXPECT_EQ(terminal.at(24, 1).foreground, 15);
    EXPECT_EQ(terminal.at(24, 60).background, 0);
    renderer.showStatusOverLastRow(false);
    terminal.apply(renderer.update(*display, 80, 24));
    if (c.zRow > 0) {
      EXPECT_EQ(terminal.at(24, 80).character, U'Z') << "the row is back";
    }
  }
  // Exactly 80 x 25: the status over row 25 while asked for; with a row to spare it stands
  // under the screen and the screen's rows stay.
  auto display = titleLikeDisplay();
  TerminalRenderer renderer(ColourDepth::ansi16);
  renderer.setStatus("B.TRA:3:1: unexpected end of file");
  renderer.showStatusOverLastRow(true);
  Emulator exact(80, 25);
  exact.apply(renderer.update(*display, 80, 25));
  EXPECT_EQ(exact.rowText(25, 1, 34), "B.TRA:3:1: unexpected end of file ");
  EXPECT_EQ(exact.at(25, 80).character, U' ');
  renderer.showStatusOverLastRow(false);
  exact.apply(renderer.update(*display, 80, 25));
  EXPECT_EQ(exact.at(25, 80).character, U'Z');
  EXPECT_EQ(exact.rowText(25, 1, 5), "     ");
  renderer.showStatusOverLastRow(true);
  renderer.invalidate();
  Emulator roomy(80, 26);
  roomy.apply(renderer.update(*display, 80, 26));
  EXPECT_EQ(roomy.at(25, 80).character, U'Z');
  EXPECT_EQ(roomy.rowText(26, 1, 33), "B.TRA:3:1: unexpected end of file");
}

// ---------------------------------------------------------------------------------------
// Graphics screen

TEST(TerminalCellPicture, KeepsOnePixelLinesAndDotsVisibleAtAnySize) {
  const std::pair<int, int> sizes[] = {{80, 30}, {47, 25}, {66, 25}, {160, 60}, {213, 57}};
  auto layers = std::make_unique<GraphicsSurface::Layers>();
  layers->fill(PixelLayer::road);
  // The cells showing `colour`, and the rows and columns they are in.
  auto showing = [](const std::vector<TerminalCell>& cells, int columns, int colour) {
    std::set<int> rows, cols;
    int count = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (!cellShowsColour(cells[i], colour)) continue;
      ++count;
      rows.insert(static_cast<int>(i) / columns);
      cols.insert(static_cast<int>(i) % columns);
    }
    return std::tuple{count, rows.size(), cols.size()};
  };
  for (auto [columns, rows] : sizes) {
    for (BlockSet blocks : {BlockSet::quadrants, BlockSet::halves}) {
      for (int y : {0, 7, 8, 239, 241, 479}) {
        auto picture = std::make_unique<GraphicsSurface::Picture>();
        for (int x = 0; x < GraphicsSurface::width; ++x) (*picture)[y * 640 + x] = 7;
        auto cells = cellPicture(*picture, *layers, 0, 0, 640, 480, columns, rows, blocks);
        EXPECT_EQ(showing(cells, columns, 7), std::tuple(columns, 1u, std::size_t(columns)))
            << "horizontal line at row " << y << " in " << columns << "x" << rows;
      }
      for (int x : {0, 3, 440, 639}) {
        auto picture = std::make_unique<GraphicsSurface::Picture>();
        for (int y = 0; y < GraphicsSurface::height; ++y) (*picture)[y * 640 + x] = 15;
        auto cells = cellPicture(*picture, *layers, 0, 0, 640, 480, columns, rows, blocks);
        EXPECT_EQ(showing(cells, columns, 15), std::tuple(rows, std::size_t(rows), 1u))
            << "vertical line at column " << x;
      }
      auto picture = std::make_unique<GraphicsSurface::Picture>();
      (*picture)[222 * 640 + 333] = 13;
      auto cells = cellPicture(*picture, *layers, 0, 0, 640, 480, columns, rows, blocks);
      EXPECT_EQ(showing(cells, columns, 13), std::tuple(1, 1u, 1u));
    }
  }
}

// A font whose glyphs all differ: glyph k has k in its third row and a frame of two dots,
// except the blank 32.
Font distinctFont() {
  std::array<Font::Glyph, 256> glyphs{};
  for (int code = 0; code < 256; ++code) {
    if (code == 32) continue;
    glyphs[code][2] = static_cast<std::uint8_t>(code);
    glyphs[code][9] = 0x81;
  }
  return Font(glyphs);
}

void writeText(GraphicsSurface& graphics, int row, int column, std::string_view text, int colour) {
  graphics.setTextColour(colour);
  for (char c : text) graphics.paintCell(row, column++, static_cast<std::uint8_t>(c));
}

TEST(TerminalGlyphs, ReadsCharactersBackFromTheGraphicsScreen) {
  Font font = distinctFont();
  GraphicsSurface graphics(&font);
  graphics.enterGraphicsMode();
  writeText(graphics, 1, 58, "A", 7);
  writeText(graphics, 25, 80, "\xc9", 14);
  EXPECT_EQ(graphicsTextCell(graphics, 1, 58), (TextCell{'A', 7, 0}));
  EXPECT_EQ(graphicsTextCell(graphics, 25, 80), (TextCell{0xc9, 14, 0}));
  EXPECT_EQ(graphicsTextCell(graphics, 2, 58), (TextCell{' ', 7, 0}));
  EXPECT_EQ(graphicsTextCell(graphics, 0, 58), std::nullopt);
  EXPECT_EQ(graphicsTextCell(graphics, 1, 81), std::nullopt);
  // A line through a cell is no glyph; nor is a glyph in two colours.
  graphics.drawLine(0, 20, 7, 20, 2);
  EXPECT_EQ(graphicsTextCell(graphics, 2, 1), std::nullopt);
  writeText(graphics, 3, 3, "B", 7);
  graphics.drawLine(16, 32 + 9, 16, 32 + 9, 3);
  EXPECT_EQ(graphicsTextCell(graphics, 3, 3), std::nullopt);
}

// The traffic display's layout: a frame round the map, a few truck markers, the side panel
// from text column 58.
std::unique_ptr<Display> mapLikeDisplay(const Font& font) {
  auto display = std::make_unique<Display>();
  display->graphics.setFont(&font);
  GraphicsSurface& graphics = display->graphics;
  graphics.enterGraphicsMode();
  graphics.drawBox(8, 5, 442, 469);
  graphics.drawLine(10, 240, 440, 240, 7);  // a one-pixel road across the map
  graphics.drawCircle(200, 100, 2, 14);     // a truck
  writeText(graphics, 1, 58, "AFRICA", 15);
  writeText(graphics, 9, 58, "   1    10  12    4500", 14);
  writeText(graphics, 22, 58, "TIMEPOINT:  7.30    1", 7);
  return display;
}

TEST(TerminalGraphics, LaysTheMapOutBesideThePanelText) {
  Font font = distinctFont();
  auto display = mapLikeDisplay(font);
  EXPECT_EQ(textBandStart(display->graphics), 57);

  GraphicsLayout layout = graphicsLayout(57, 100, 30);
  EXPECT_EQ(layout.mapWidth, 56);  // 448 x 480 pixels in 56 x 60 half cells
  EXPECT_EQ(layout.mapHeight, 60);
  EXPECT_EQ(layout.left, 11);
  EXPECT_EQ(layout.top, 1);

  layout = graphicsLayout(57, 80, 25);  // the smallest terminal still fits both
  EXPECT_EQ(layout.mapWidth, 47);
  EXPECT_EQ(layout.mapHeight, 50);
  EXPECT_LE(layout.mapWidth + 24, 80);

  layout = graphicsLayout(0, 100, 30);  // no text band: the whole picture, 4 : 3
  EXPECT_EQ(layout.mapWidth, 80);
  EXPECT_EQ(layout.mapHeight, 60);

  // A screen with nothing but text on it is all band; a screen whose right side holds a
  // drawing has none.
  auto blank = std::make_unique<Display>();
  blank->graphics.setFont(&font);
  blank->graphics.enterGraphicsMode();
  EXPECT_EQ(textBandStart(blank->graphics), 1);
  blank->graphics.drawLine(639, 0, 639, 479, 15);
  EXPECT_EQ(textBandStart(blank->graphics), 0);
}

TEST(TerminalGraphics, ShowsThePictureInHalfBlocksAndThePanelAsText) {
  Font font = distinctFont();
  auto display = mapLikeDisplay(font);
  for (ColourDepth depth : {ColourDepth::trueColour, ColourDepth::ansi16}) {
    TerminalRenderer renderer(depth, BlockSet::halves);
    Emulator terminal(100, 30);
    terminal.apply(renderer.update(*display, 100, 30));
    ASSERT_FALSE(testing::Test::HasFailure());
    EXPECT_FALSE(terminal.cursorVisible());

    // Panel text: text column 58 is terminal column 11 + 56 + 1.
    EXPECT_EQ(terminal.rowText(1, 68, 6), "AFRICA");
    EXPECT_EQ(terminal.at(1, 68).foreground, 15);
    EXPECT_EQ(terminal.at(1, 68).background, 0);
    EXPECT_EQ(terminal.rowText(9, 68, 22), "   1    10  12    4500");
    EXPECT_EQ(terminal.at(9, 71).foreground, 14);
    EXPECT_EQ(terminal.rowText(22, 68, 21), "TIMEPOINT:  7.30    1");
    EXPECT_EQ(terminal.at(22, 68).foreground, 7);

    // The frame's top line (pixel rows 5 and below in the first block row) is white along
    // the map; the road at pixel row 240 is block row 30, the upper half of terminal row 16.
    for (int column = 12; column <= 65; ++column) {
      const Emulator::Cell& top = terminal.at(1, column);
      EXPECT_EQ(top.character == U'▀' ? top.foreground : top.background, 15) << column;
    }
    for (int column = 13; column <= 65; ++column) {  // beside the frame's left side
      const Emulator::Cell& road = terminal.at(16, column);
      EXPECT_EQ(road.character, U'▀') << column;
      EXPECT_EQ(road.foreground, 7) << column;
      EXPECT_EQ(road.background, 0) << column;
    }
    // The truck marker round (200, 100) lies in blocks 24 and 25 of block row 12: the upper
    // halves of terminal row 7.
    for (int column : {11 + 24, 11 + 25}) {
      const Emulator::Cell& truck = terminal.at(7, column);
      EXPECT_EQ(truck.character, U'▀');
      EXPECT_EQ(truck.foreground, 14);
      EXPECT_EQ(truck.background, 0);
    }
    EXPECT_EQ(terminal.at(7, 11 + 26).foreground, 0);
  }
}

TEST(TerminalGraphics, TellsWhichScreenPixelACellShows) {
  Font font = distinctFont();
  auto display = mapLikeDisplay(font);
  TerminalRenderer renderer(ColourDepth::trueColour);
  EXPECT_EQ(renderer.screenPixelOf(1, 1), std::nullopt);  // nothing drawn yet
  renderer.update(*display, 100, 30);
  // The map: 448 x 480 pixels in 56 x 30 cells from column 11; the panel's text cells after.
  EXPECT_EQ(renderer.screenPixelOf(11, 1), (std::pair{4, 8}));
  EXPECT_EQ(renderer.screenPixelOf(66, 30), (std::pair{444, 472}));
  EXPECT_EQ(renderer.screenPixelOf(67, 22), (std::pair{452, 344}));
  EXPECT_EQ(renderer.screenPixelOf(1, 1), (std::pair{0, 8}));  // left of the map: its edge
  EXPECT_EQ(renderer.screenPixelOf(100, 30), (std::pair{639, 472}));

  // In pixels, one cell of 8 x 16 for each 8 x 16 pixels of the screen.
  renderer.usePixels(GraphicsProtocol::sixel, 8, 16);
  renderer.update(*display, 80, 31);
  EXPECT_EQ(renderer.screenPixelOf(13, 3), (std::pair{100, 40}));
  display->graphics.leaveGraphicsMode();
  renderer.update(*display, 80, 31);
  EXPECT_EQ(renderer.screenPixelOf(13, 3), std::nullopt);
}

TEST(TerminalGraphics, RedrawsOnlyWhatAStepChanged) {
  Font font = distinctFont();
  auto display = mapLikeDisplay(font);
  TerminalRenderer renderer(ColourDepth::trueColour);
  Emulator terminal(100, 30);
  terminal.apply(renderer.update(*display, 100, 30));
  terminal.resetCount();
  writeText(display->graphics, 22, 72, "4", 7);  // the clock ten minutes on
  terminal.apply(renderer.update(*display, 100, 30));
  EXPECT_EQ(terminal.written(), 1);
  EXPECT_EQ(terminal.rowText(22, 68, 21), "TIMEPOINT:  7.40    1");
}

// ---------------------------------------------------------------------------------------
// The host itself

TEST(TerminalHostStart, RefusesWhenStandardInputIsNoTerminal) {
  const int savedInput = ::dup(STDIN_FILENO);
  ASSERT_GE(savedInput, 0);
  const int null = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  ASSERT_EQ(::dup2(null, STDIN_FILENO), STDIN_FILENO);
  ::close(null);
  std::string why;
  std::unique_ptr<Host> host = makeTerminalHost(HostOptions{}, why);
  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
  EXPECT_EQ(host, nullptr);
  EXPECT_EQ(why, "standard input and output are not a terminal");
}

}  // namespace
}  // namespace qx

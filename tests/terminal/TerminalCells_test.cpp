// The graphics screen in character cells: which layer wins a shared block, the block
// characters, and truck markers that stay visible however crowded the cells are. Also the
// terminal's answers to the start-up questions, and a terminal that gives none.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "screen/GraphicsSurface.h"
#include "terminal/CellPicture.h"
#include "terminal/TerminalMouse.h"
#include "terminal/TerminalQuery.h"

namespace qx {
namespace {

std::unique_ptr<GraphicsSurface> surface() {
  auto graphics = std::make_unique<GraphicsSurface>();
  graphics->enterGraphicsMode();
  return graphics;
}

std::vector<TerminalCell> cellsOf(const GraphicsSurface& graphics, int columns, int rows,
                                  BlockSet blocks = BlockSet::quadrants) {
  return cellPicture(graphics.picture(), graphics.layers(), 0, 0, GraphicsSurface::width,
                     GraphicsSurface::height, columns, rows, blocks, &graphics.labels());
}

// Pixels (x, y) to (x + width - 1, y) in `colour` on `layer`.
void drawRow(GraphicsSurface& graphics, PixelLayer layer, int x, int y, int width, int colour) {
  graphics.setLayer(layer);
  graphics.drawLine(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + width - 1),
                    static_cast<float>(y), colour);
}

TEST(TerminalCells, TheLayerThatMattersMostWinsASharedBlock) {
  // At 80 x 30 cells a quadrant is 4 x 8 pixels. The lower layer fills three rows of the
  // top-left quadrant of cell (1, 1), the higher one has a single pixel there.
  struct Case {
    PixelLayer higher, lower;
  };
  const Case cases[] = {
      {PixelLayer::marker, PixelLayer::label}, {PixelLayer::label, PixelLayer::node},
      {PixelLayer::node, PixelLayer::road},    {PixelLayer::node, PixelLayer::outline},
      {PixelLayer::road, PixelLayer::frame},   {PixelLayer::marker, PixelLayer::road},
  };
  for (const Case& c : cases) {
    auto graphics = surface();
    for (int y = 0; y < 3; ++y) drawRow(*graphics, c.lower, 0, y, 4, 7);
    drawRow(*graphics, c.higher, 2, 5, 1, 12);
    std::vector<TerminalCell> cells = cellsOf(*graphics, 80, 30);
    EXPECT_EQ(cells[0], (TerminalCell{U'\u2598', 12, 0}))
        << static_cast<int>(c.higher) << " over " << static_cast<int>(c.lower);
  }
  // Within one layer the most frequent colour; on a tie the higher colour number.
  auto graphics = surface();
  drawRow(*graphics, PixelLayer::road, 0, 0, 3, 2);
  drawRow(*graphics, PixelLayer::road, 0, 1, 2, 9);
  drawRow(*graphics, PixelLayer::road, 4, 0, 2, 3);
  drawRow(*graphics, PixelLayer::road, 4, 1, 2, 5);
  std::vector<TerminalCell> cells = cellsOf(*graphics, 80, 30);
  // Top left 2 (three pixels), top right 5 (the tie); the road 2 is lit, 5 unlit.
  EXPECT_EQ(cells[0], (TerminalCell{U'\u2598', 2, 5}));
}

TEST(TerminalCells, ChoosesTheBlockCharacterOfTheLitQuarters) {
  struct Case {
    int x, y;           // a 4 x 8 patch of colour 10 in cell (1, 1)
    char32_t quadrant;  // with quadrants
    char32_t half;      // with half blocks
  };
  const Case cases[] = {
      {0, 0, U'\u2598', U'\u2580'},  // top left: upper half
      {4, 0, U'\u259d', U'\u2580'},
      {0, 8, U'\u2596', U'\u2584'},
      {4, 8, U'\u2597', U'\u2584'},
  };
  for (const Case& c : cases) {
    auto graphics = surface();
    for (int y = c.y; y < c.y + 8; ++y) drawRow(*graphics, PixelLayer::road, c.x, y, 4, 10);
    EXPECT_EQ(cellsOf(*graphics, 80, 30)[0], (TerminalCell{c.quadrant, 10, 0}));
    EXPECT_EQ(cellsOf(*graphics, 80, 30, BlockSet::halves)[0], (TerminalCell{c.half, 10, 0}));
  }
  auto graphics = surface();
  for (int y = 0; y < 16; ++y) drawRow(*graphics, PixelLayer::road, 0, y, 8, 10);
  EXPECT_EQ(cellsOf(*graphics, 80, 30)[0], (TerminalCell{U' ', 10, 10}));  // all one colour
  for (int y = 0; y < 8; ++y) drawRow(*graphics, PixelLayer::road, 0, y, 4, 1);
  for (int y = 8; y < 16; ++y) drawRow(*graphics, PixelLayer::road, 4, y, 4, 1);
  EXPECT_EQ(cellsOf(*graphics, 80, 30)[0], (TerminalCell{U'\u259a', 1, 10}));
  EXPECT_EQ(quadrantCharacter(15), U'\u2588');
  EXPECT_EQ(quadrantCharacter(0), U' ');
}

// How far (in cells, the larger of across and down) the nearest cell showing `colour` is
// from `column`, `row` (from 0); -1 when none does.
int distanceToColour(const std::vector<TerminalCell>& cells, int columns, int column, int row,
                     int colour) {
  int best = -1;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!cellShowsColour(cells[i], colour)) continue;
    int c = static_cast<int>(i) % columns, r = static_cast<int>(i) / columns;
    int d = std::max(std::abs(c - column), std::abs(r - row));
    if (best < 0 || d < best) best = d;
  }
  return best;
}

TEST(TerminalCells, EveryVisibleMarkerKeepsACellInItsColour) {
  // Nine trucks in colours 14 down to 6 on a 3 x 3 grid 3 pixels apart, over a node and a
  // road, in 40 x 15 cells of 16 x 32 pixels: all of them in one cell.
  for (BlockSet blocks : {BlockSet::quadrants, BlockSet::halves}) {
    auto graphics = surface();
    graphics->setLayer(PixelLayer::node);
    graphics->drawCircle(200, 100, 4, 7);
    drawRow(*graphics, PixelLayer::road, 150, 101, 100, 7);
    graphics->setLayer(PixelLayer::marker);
    int colour = 14;
    for (int dy = 0; dy < 3; ++dy) {
      for (int dx = 0; dx < 3; ++dx) graphics->drawCircle(198 + 3 * dx, 98 + 3 * dy, 2, colour--);
    }
    std::vector<TerminalCell> cells = cellsOf(*graphics, 40, 15, blocks);
    for (int c = 14; c >= 6; --c) {
      int d = distanceToColour(cells, 40, 200 / 16, 100 / 32, c);
      EXPECT_GE(d, 0) << "colour " << c << " lost";
      EXPECT_LE(d, markerReach) << "colour " << c;
    }
  }
  // A marker painted over completely is not in the picture and needs no cell; an erased one
  // neither.
  auto graphics = surface();
  graphics->setLayer(PixelLayer::marker);
  graphics->drawCircle(300, 300, 2, 13);
  graphics->drawCircle(300, 300, 2, 12);
  graphics->drawCircle(100, 300, 2, 11);
  graphics->drawCircle(100, 300, 2, 0);
  std::vector<TerminalCell> cells = cellsOf(*graphics, 40, 15);
  EXPECT_EQ(distanceToColour(cells, 40, 300 / 16, 300 / 32, 12), 0);
  EXPECT_EQ(distanceToColour(cells, 40, 300 / 16, 300 / 32, 13), -1);
  EXPECT_EQ(distanceToColour(cells, 40, 100 / 16, 300 / 32, 11), -1);
}

TEST(TerminalCells, WritesNodeLabelsAsDigitsBesideTheirNodes) {
  auto graphics = surface();
  // The label's first digit (bottom-left at 100, 200) lies in the node's own cell (12, 12 of
  // 80 x 30 cells of 8 x 16 pixels): the digits begin in the next cell.
  graphics->noteLabel(100, 200, "12");
  // Here the digit's cell (13) is not the node's (12).
  graphics->noteLabel(104, 300, "7");
  // Past the row's end the digits stop; outside the part asked for nothing is written.
  graphics->noteLabel(635, 100, "345");
  graphics->noteLabel(100, 479 + 30, "9");
  std::vector<TerminalCell> cells = cellsOf(*graphics, 80, 30);
  auto at = [&](int column, int row) { return cells[static_cast<std::size_t>(row * 80 + column)]; };
  EXPECT_EQ(at(12, 12), (TerminalCell{U' ', 0, 0}));
  EXPECT_EQ(at(13, 12), (TerminalCell{U'1', 15, 0}));
  EXPECT_EQ(at(14, 12), (TerminalCell{U'2', 15, 0}));
  EXPECT_EQ(at(13, 18), (TerminalCell{U'7', 15, 0}));
  EXPECT_EQ(at(79, 6), (TerminalCell{U'3', 15, 0}));
  EXPECT_EQ(at(0, 7), (TerminalCell{U' ', 0, 0}));
  int digits = 0;
  for (const TerminalCell& cell : cells) digits += cell.character >= U'0' && cell.character <= U'9';
  EXPECT_EQ(digits, 4);
  // A truck on the label's cell keeps its colour there.
  graphics->setLayer(PixelLayer::marker);
  graphics->drawCircle(108, 196, 2, 13);
  cells = cellsOf(*graphics, 80, 30);
  EXPECT_EQ(distanceToColour(cells, 80, 13, 12, 13), 0);
  // Clearing the viewport forgets the labels in it (here all but the one below the screen).
  graphics->clearViewport();
  ASSERT_EQ(graphics->labels().size(), 1u);
  EXPECT_EQ(graphics->labels()[0].digits, "9");
}

TEST(TerminalCells, ReadsOnlyThePartOfThePictureAsked) {
  auto graphics = surface();
  drawRow(*graphics, PixelLayer::road, 600, 0, 40, 4);
  std::vector<TerminalCell> left = cellPicture(graphics->picture(), graphics->layers(), 0, 0, 448,
                                               480, 10, 10, BlockSet::quadrants);
  for (const TerminalCell& cell : left) EXPECT_EQ(cell, (TerminalCell{U' ', 0, 0}));
  EXPECT_TRUE(cellPicture(graphics->picture(), graphics->layers(), 0, 0, 448, 480, 0, 10,
                          BlockSet::quadrants)
                  .empty());
}

// ---------------------------------------------------------------------------------------
// The terminal's answers

TEST(TerminalQuery, ReadsTheAnswersAndPassesKeysOn) {
  struct Case {
    std::string bytes;
    bool kitty, frames, sixel, answered;
    int cellWidth, cellHeight;
    std::string other;
  };
  const Case cases[] = {
      {"\x1b[6;13;6t\x1b[4;520;600t\x1b[?63;1;2;4;6;9c", false, false, true, true, 6, 13, ""},
      {"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c", true, true, false, true,
       10, 20, ""},
      {"\x1b_Gi=31;OK\x1b\\\x1b_Gi=32;EINVAL:no frames\x1b\\\x1b[?62c", true, false, false, true, 0,
       0, ""},
      {"\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?1;2c", false, false, false, true, 0, 0, ""},
      {"a\x1b[A\x1b[?64;44c", false, false, false, true, 0, 0, "a\x1b[A"},  // 44 is not 4
      {"q\x1b[?1;2cz", false, false, false, true, 0, 0, "qz"},
      {"x\x1b[6;1", false, false, false, false, 0, 0, "x"},  // the rest still to come
  };
  for (const Case& c : cases) {
    std::string bytes = c.bytes, other;
    TerminalAbilities abilities;
    EXPECT_EQ(takeQueryAnswers(bytes, abilities, other), c.answered) << c.bytes;
    EXPECT_EQ(abilities.kitty, c.kitty) << c.bytes;
    EXPECT_EQ(abilities.kittyFrames, c.frames) << c.bytes;
    EXPECT_EQ(abilities.sixel, c.sixel) << c.bytes;
    EXPECT_EQ(abilities.cellWidth, c.cellWidth) << c.bytes;
    EXPECT_EQ(abilities.cellHeight, c.cellHeight) << c.bytes;
    EXPECT_EQ(other, c.other) << c.bytes;
  }
  // An answer split over two reads.
  std::string bytes = "\x1b[?6", other;
  TerminalAbilities abilities;
  EXPECT_FALSE(takeQueryAnswers(bytes, abilities, other));
  EXPECT_EQ(bytes, "\x1b[?6");
  bytes += "2;4c";
  EXPECT_TRUE(takeQueryAnswers(bytes, abilities, other));
  EXPECT_TRUE(abilities.sixel);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(other, "");
}

// Inside tmux the questions are only those tmux answers itself; kitty commands asked for by
// name go out in tmux's passthrough, escapes doubled, the rest untouched.
TEST(TerminalQuery, InsideTmuxAsksNoKittyQuestionAndWrapsKittyCommands) {
  const struct {
    const char *tmux, *term;
    bool inside;
  } places[] = {
      {"/tmp/tmux-0/default,12,0", "xterm-256color", true},
      {nullptr, "tmux-256color", true},
      {nullptr, "screen.xterm-256color", true},
      {"", "xterm-kitty", false},
      {nullptr, nullptr, false},
  };
  for (const auto& place : places) {
    EXPECT_EQ(insideMultiplexer(place.tmux, place.term), place.inside)
        << (place.term ? place.term : "(no TERM)");
  }
  EXPECT_EQ(abilityQueries(false), "\x1b[16t\x1b[14t\x1b[c");
  EXPECT_EQ(abilityQueries(false).find("\x1b_"), std::string::npos);
  EXPECT_TRUE(abilityQueries().starts_with("\x1b_G"));

  const std::pair<std::string, std::string> wraps[] = {
      {"\x1b[2;3H\x1b_Ga=d,d=I,i=7,q=2\x1b\\x",
       "\x1b[2;3H\x1bPtmux;\x1b\x1b_Ga=d,d=I,i=7,q=2\x1b\x1b\\\x1b\\x"},
      {"\x1b_Gm=1;AB\x1b\\\x1b_Gm=0;CD\x1b\\",
       "\x1bPtmux;\x1b\x1b_Gm=1;AB\x1b\x1b\\\x1b\\\x1bPtmux;\x1b\x1b_Gm=0;CD\x1b\x1b\\\x1b\\"},
      {"\x1b[0m plain", "\x1b[0m plain"},
      {"\x1b_Gunended", "\x1b_Gunended"},
  };
  for (const auto& [bytes, wrapped] : wraps) EXPECT_EQ(tmuxPassthrough(bytes), wrapped);
}

// A pseudo terminal whose far side the test plays.
struct PseudoTerminal {
  int master = -1, slave = -1;
  PseudoTerminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    struct termios modes {};
    if (slave >= 0 && ::tcgetattr(slave, &modes) == 0) {
      ::cfmakeraw(&modes);
      ::tcsetattr(slave, TCSANOW, &modes);
    }
  }
  ~PseudoTerminal() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
  std::string written() {
    std::string out;
    char buffer[256];
    struct pollfd ready = {master, POLLIN, 0};
    while (::poll(&ready, 1, 50) > 0) {
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
};

TEST(TerminalQuery, ASilentTerminalCostsOnlyTheTimeout) {
  PseudoTerminal terminal;
  ASSERT_GE(terminal.slave, 0);
  std::string other;
  const auto started = std::chrono::steady_clock::now();
  TerminalAbilities abilities = queryTerminal(terminal.slave, terminal.slave, 200, other);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(abilities.answered);
  EXPECT_FALSE(abilities.kitty || abilities.sixel);
  EXPECT_GE(took, std::chrono::milliseconds(190));
  EXPECT_LT(took, std::chrono::milliseconds(1500));
  EXPECT_EQ(terminal.written(), abilityQueries());
}

TEST(TerminalQuery, AnAnsweringTerminalEndsTheWaitAtOnce) {
  PseudoTerminal terminal;
  ASSERT_GE(terminal.slave, 0);
  // A key typed before the answers, then the answers of a sixel terminal.
  const std::string answers = "k\x1b[6;16;8t\x1b[?62;4c";
  ASSERT_EQ(::write(terminal.master, answers.data(), answers.size()),
            static_cast<ssize_t>(answers.size()));
  std::string other;
  const auto started = std::chrono::steady_clock::now();
  TerminalAbilities abilities = queryTerminal(terminal.slave, terminal.slave, 5000, other);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
  EXPECT_TRUE(abilities.answered);
  EXPECT_TRUE(abilities.sixel);
  EXPECT_EQ(abilities.cellWidth, 8);
  EXPECT_EQ(abilities.cellHeight, 16);
  EXPECT_EQ(other, "k");
}

// ---------------------------------------------------------------------------------------
// Mouse reports

std::string describe(const std::vector<TerminalInput>& input) {
  std::string out;
  for (const TerminalInput& piece : input) {
    if (!out.empty()) out += ' ';
    if (!piece.isMouse) {
      out += "keys(" + piece.keys + ")";
      continue;
    }
    static const char* kinds[] = {"press", "release", "move", "wheel"};
    const CellMouse& m = piece.mouse;
    out += std::string(kinds[static_cast<int>(m.kind)]) + "(" + std::to_string(m.button) + "," +
           std::to_string(m.wheel) + " @" + std::to_string(m.column) + "," + std::to_string(m.row) +
           ")";
  }
  return out;
}

TEST(TerminalMouse, ReadsSgrReportsBetweenKeys) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[<0;12;5M", "press(1,0 @12,5)"},
      {"\x1b[<0;12;5m", "release(1,0 @12,5)"},
      {"\x1b[<2;1;1M\x1b[<1;200;60M", "press(3,0 @1,1) press(2,0 @200,60)"},
      {"\x1b[<64;30;7M\x1b[<65;30;7M", "wheel(0,1 @30,7) wheel(0,-1 @30,7)"},
      {"\x1b[<32;14;6M\x1b[<35;15;6M", "move(1,0 @14,6) move(0,0 @15,6)"},
      {"a\x1b[<0;2;3Mb\x1b[A", "keys(a) press(1,0 @2,3) keys(b\x1b[A)"},
      {"\x1b[<0;2M\x1b[<x;1;1Mz", "keys(;1;1Mz)"},  // malformed reports are dropped
      {"\x1b[<3;5;5M", ""},                         // a press of no button
  };
  for (const auto& [bytes, expected] : cases) {
    std::string input = bytes;
    EXPECT_EQ(describe(takeMouseReports(input)), expected) << expected;
    EXPECT_EQ(input, "");
  }
  // A report split over two reads waits for its end.
  std::string input = "k\x1b[<0;4";
  EXPECT_EQ(describe(takeMouseReports(input)), "keys(k)");
  EXPECT_EQ(input, "\x1b[<0;4");
  input += ";9M";
  EXPECT_EQ(describe(takeMouseReports(input)), "press(1,0 @4,9)");
  // Endless digits are no report.
  input = "\x1b[<" + std::string(100, '1');
  takeMouseReports(input);
  EXPECT_LT(input.size(), 40u);
}

}  // namespace
}  // namespace qx

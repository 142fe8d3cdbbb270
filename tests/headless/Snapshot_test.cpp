#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "headless/Snapshot.h"
#include "screen/Display.h"

namespace qx {
namespace {

std::string rowsOf(char first, char rest) {
  std::string rows = "[";
  for (int row = 1; row <= 25; ++row) {
    if (row > 1) rows += ',';
    rows += '"';
    rows += row == 1 ? first : rest;
    rows.append(79, rest);
    rows += '"';
  }
  return rows + "]";
}

TEST(SnapshotJson, TextModeHasCursorBorderAndEveryCellsColours) {
  auto display = std::make_unique<Display>();
  display->text.cells.fill(TextCell{' ', 14, 4});
  display->text.cell(1, 1) = TextCell{'A', 15, 1};
  display->text.border = 9;
  display->textCursor = TextCursor{3, 17, false};
  std::string expected = "{\"mode\":\"text\",\"cursor\":[3,17],\"border\":9,\"fg\":";
  expected += rowsOf('f', 'e');
  expected += ",\"bg\":";
  expected += rowsOf('1', '4');
  expected += "}\n";
  EXPECT_EQ(jsonSnapshot(*display), expected);
}

TEST(SnapshotJson, GraphicsModeHasOnlyTheCursorOfItsTextCells) {
  auto display = std::make_unique<Display>();
  display->graphics.enterGraphicsMode();
  display->graphics.textCursor() = TextCursor{25, 80, true};
  display->textCursor = TextCursor{2, 2, false};
  EXPECT_EQ(jsonSnapshot(*display), "{\"mode\":\"graphics\",\"cursor\":[25,80]}\n");
}

}  // namespace
}  // namespace qx

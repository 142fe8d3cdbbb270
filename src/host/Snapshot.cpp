/*
 * Turns what a display shows into a picture, plain text and a JSON description, and writes these
 * side by side under one base name. Each form first asks whether graphics are showing: the picture
 * then comes from the graphics screen, the JSON shrinks to mode and cursor, and the text file is
 * left out.
 */
#include "host/Snapshot.h"

#include <filesystem>

#include "console/CodePage437.h"
#include "console/OutputFile.h"

namespace qx {

IndexedImage renderDisplay(const Display& display) {
  IndexedImage image;
  if (display.graphicsShowing()) {
    return imageOf(display.graphics);
  }
  constexpr int cellWidth = Font::glyphWidth, cellHeight = Font::glyphHeight;
  image.width = TextScreen::columns * cellWidth;
  image.height = TextScreen::rows * cellHeight;
  image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
  // Without a font no pixel counts as lit, so each cell is filled with its background colour.
  const Font* font = display.font();
  for (int row = 1; row <= TextScreen::rows; ++row) {
    for (int column = 1; column <= TextScreen::columns; ++column) {
      const TextCell& cell = display.text.cell(row, column);
      for (int y = 0; y < cellHeight; ++y) {
        // Rows and columns count from 1, pixels from 0: the cell at row 2, column 3 starts
        // cellHeight lines down and 2 * cellWidth pixels in.
        std::uint8_t* out =
            &image.pixels[static_cast<std::size_t>((row - 1) * cellHeight + y) * image.width +
                          (column - 1) * cellWidth];
        for (int x = 0; x < cellWidth; ++x) {
          bool lit = font != nullptr && font->pixel(cell.character, x, y);
          out[x] = lit ? cell.foreground : cell.background;
        }
      }
    }
  }
  return image;
}

// Every cell is written, trailing blanks too, so each line holds exactly TextScreen::columns
// characters, though not as many bytes, as UTF-8 may need several for one.
std::string textSnapshot(const TextScreen& screen) {
  std::string out;
  for (int row = 1; row <= TextScreen::rows; ++row) {
    for (int column = 1; column <= TextScreen::columns; ++column) {
      appendUtf8(out, unicodeOfCp437(screen.cell(row, column).character));
    }
    out += '\n';
  }
  return out;
}

std::string jsonSnapshot(const Display& display) {
  const TextCursor& cursor = display.cursor();
  std::string cursorText =
      "[" + std::to_string(cursor.row) + "," + std::to_string(cursor.column) + "]";
  if (display.graphicsShowing()) {
    return "{\"mode\":\"graphics\",\"cursor\":" + cursorText + "}\n";
  }
  static constexpr char hex[] = "0123456789abcdef";
  // Gives a JSON array with one string for each row and one hex digit for each column, so a
  // digit's place is its cell's place.
  auto colourRows = [&](bool foreground) {
    std::string out = "[";
    for (int row = 1; row <= TextScreen::rows; ++row) {
      if (row > 1) out += ',';
      out += '"';
      for (int column = 1; column <= TextScreen::columns; ++column) {
        const TextCell& cell = display.text.cell(row, column);
        // The mask keeps the index within the 16 digits: 14 gives e, and so would 30.
        out += hex[(foreground ? cell.foreground : cell.background) & 15];
      }
      out += '"';
    }
    return out + "]";
  };
  return "{\"mode\":\"text\",\"cursor\":" + cursorText +
         ",\"border\":" + std::to_string(display.text.border) + ",\"fg\":" + colourRows(true) +
         ",\"bg\":" + colourRows(false) + "}\n";
}

void writeSnapshot(const Display& display, const std::string& directory, const std::string& name) {
  std::filesystem::path base = std::filesystem::path(directory) / name;
  if (!display.graphicsShowing())
    writeWholeFile(base.string() + ".txt", textSnapshot(display.text));
  writeWholeFile(base.string() + ".json", jsonSnapshot(display));
  writePng(base.string() + ".png", renderDisplay(display));
}

}  // namespace qx

#include "headless/Snapshot.h"

#include <filesystem>

#include "base/CodePage437.h"
#include "files/OutputFile.h"
#include "image/PngFile.h"
#include "screen/ScreenImage.h"

namespace qx {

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

std::string graphicsCellSnapshot(const GraphicsSurface& surface) {
  std::string out;
  for (int row = 1; row <= GraphicsSurface::cellRows; ++row) {
    for (int column = 1; column <= GraphicsSurface::textColumns; ++column) {
      const GraphicsCell& cell = surface.cell(row, column);
      appendUtf8(
          out, cell.content == GraphicsCell::Content::text ? unicodeOfCp437(cell.character) : U' ');
    }
    out += '\n';
  }
  return out;
}

std::string jsonSnapshot(const Display& display) {
  const TextCursor& cursor = display.cursor();
  std::string out = "{\"mode\":\"";
  out += display.graphicsShowing() ? "graphics" : "text";
  out += "\",\"cursor\":[";
  out += std::to_string(cursor.row);
  out += ',';
  out += std::to_string(cursor.column);
  out += ']';
  if (display.graphicsShowing()) {
    if (display.describeView) out += ",\"view\":" + display.describeView();
    return out += "}\n";
  }
  static constexpr char hex[] = "0123456789abcdef";
  auto colourRows = [&](bool foreground) {
    std::string rows = "[";
    for (int row = 1; row <= TextScreen::rows; ++row) {
      if (row > 1) rows += ',';
      rows += '"';
      for (int column = 1; column <= TextScreen::columns; ++column) {
        const TextCell& cell = display.text.cell(row, column);
        rows += hex[(foreground ? cell.foreground : cell.background) & 15];
      }
      rows += '"';
    }
    return rows + "]";
  };
  out += ",\"border\":";
  out += std::to_string(display.text.border);
  out += ",\"fg\":";
  out += colourRows(true);
  out += ",\"bg\":";
  out += colourRows(false);
  return out += "}\n";
}

void writeSnapshot(const Display& display, const std::string& directory, const std::string& name,
                   int width, int height) {
  std::filesystem::path base = std::filesystem::path(directory) / name;
  if (!display.graphicsShowing()) {
    writeWholeFile(base.string() + ".txt", textSnapshot(display.text));
  } else if (display.describeView) {
    writeWholeFile(base.string() + ".txt", graphicsCellSnapshot(display.graphics));
  }
  writeWholeFile(base.string() + ".json", jsonSnapshot(display));
  if (width > 0 && height > 0 && display.graphicsShowing() && display.drawScaled) {
    Canvas canvas(width, height);
    display.drawScaled(canvas);
    writePng(base.string() + ".png",
             IndexedImage{canvas.width(), canvas.height(), canvas.pixels()});
    return;
  }
  writePng(base.string() + ".png", renderDisplay(display));
}

}  // namespace qx

#include "terminal/Sixel.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "screen/Palette.h"

namespace qx {
namespace {

// The sixel percentage of a colour channel.
int percentOf(int channel) {
  return (channel * 100 + 127) / 255;
}

void appendRun(std::string& out, char sixel, int count) {
  if (count > 3) {
    out += '!' + std::to_string(count) + sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

}  // namespace

std::string sixelImage(const IndexedImage& image) {
  // P2 = 1: pixels the data leaves out keep what the screen shows (a last band of fewer
  // than six rows paints nothing below the image). Pixels are square (raster 1;1).
  std::string out =
      "\x1bP0;1q\"1;1;" + std::to_string(image.width) + ';' + std::to_string(image.height);
  for (int colour = 0; colour < 16; ++colour) {
    const Rgb& rgb = standardPalette[colour];
    out += '#' + std::to_string(colour) + ";2;" + std::to_string(percentOf(rgb.red)) + ';' +
           std::to_string(percentOf(rgb.green)) + ';' + std::to_string(percentOf(rgb.blue));
  }
  for (int top = 0; top < image.height; top += 6) {
    const int bandRows = std::min(6, image.height - top);
    std::array<bool, 16> present{};
    for (int r = 0; r < bandRows; ++r) {
      for (int x = 0; x < image.width; ++x) {
        present[image.pixels[static_cast<std::size_t>(top + r) * image.width + x] & 15] = true;
      }
    }
    bool first = true;
    for (int colour = 0; colour < 16; ++colour) {
      if (!present[static_cast<std::size_t>(colour)]) continue;
      if (!first) out += '$';  // back to the band's start for the next colour
      first = false;
      out += '#' + std::to_string(colour);
      std::string line;
      for (int x = 0; x < image.width; ++x) {
        int bits = 0;
        for (int r = 0; r < bandRows; ++r) {
          if ((image.pixels[static_cast<std::size_t>(top + r) * image.width + x] & 15) == colour)
            bits |= 1 << r;
        }
        line += static_cast<char>(63 + bits);
      }
      line.erase(line.find_last_not_of('?') + 1);  // blanks at the end paint nothing
      for (std::size_t x = 0; x < line.size();) {
        std::size_t end = x;
        while (end < line.size() && line[end] == line[x]) ++end;
        appendRun(out, line[x], static_cast<int>(end - x));
        x = end;
      }
    }
    if (top + 6 < image.height) out += '-';
  }
  out += "\x1b\\";
  return out;
}

}  // namespace qx

#include "terminal/PixelPicture.h"

#include <zlib.h>

#include <algorithm>
#include <array>

#include "screen/Palette.h"

namespace qx {
namespace {

constexpr int pictureWidth = GraphicsSurface::width;
constexpr int pictureHeight = GraphicsSurface::height;
constexpr std::size_t kittyChunk = 4096;  // base64 characters per escape sequence
// The kitty picture is sent in bands of one text row of the graphics screen.
constexpr int kittyBandHeight = 16;

void appendCursorMove(std::string& out, int row, int column) {
  out += "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

std::string rgbOf(const IndexedImage& image) {
  std::string rgb;
  rgb.reserve(image.pixels.size() * 3);
  for (std::uint8_t pixel : image.pixels) {
    const Rgb& colour = standardPalette[pixel & 15];
    rgb += static_cast<char>(colour.red);
    rgb += static_cast<char>(colour.green);
    rgb += static_cast<char>(colour.blue);
  }
  return rgb;
}

std::string deflated(const std::string& bytes) {
  uLongf length = compressBound(static_cast<uLong>(bytes.size()));
  std::string out(length, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &length,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                6) != Z_OK) {
    return {};
  }
  out.resize(length);
  return out;
}

// One kitty graphics command with `keys`, its payload split into chunks.
std::string kittyCommand(const std::string& keys, const IndexedImage& image) {
  const std::string payload = base64(deflated(rgbOf(image)));
  std::string out;
  std::size_t at = 0;
  do {
    const std::size_t length = std::min(kittyChunk, payload.size() - at);
    const bool more = at + length < payload.size();
    out += "\x1b_G";
    if (at == 0) out += keys + ',';
    out += more ? "m=1;" : "m=0;";
    out.append(payload, at, length);
    out += "\x1b\\";
    at += length;
  } while (at < payload.size());
  return out;
}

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

std::string base64(std::string_view bytes) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  if (i < bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

IndexedImage scaledPart(const GraphicsSurface::Picture& picture, int x, int y, int width,
                        int height, int toWidth, int toHeight) {
  IndexedImage image;
  image.width = std::max(toWidth, 0);
  image.height = std::max(toHeight, 0);
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  if (image.pixels.empty() || width <= 0 || height <= 0) return image;
  std::vector<int> columns(static_cast<std::size_t>(image.width));
  for (int tx = 0; tx < image.width; ++tx) {
    const long source = x + (static_cast<long>(2 * tx + 1) * width) / (2L * image.width);
    columns[static_cast<std::size_t>(tx)] = static_cast<int>(std::clamp(source, 0L, 639L));
  }
  for (int ty = 0; ty < image.height; ++ty) {
    const long source = y + (static_cast<long>(2 * ty + 1) * height) / (2L * image.height);
    const std::size_t row = static_cast<std::size_t>(std::clamp(source, 0L, 479L)) * pictureWidth;
    std::uint8_t* out = &image.pixels[static_cast<std::size_t>(ty) * image.width];
    for (int tx = 0; tx < image.width; ++tx) {
      out[tx] = picture[row + static_cast<std::size_t>(columns[static_cast<std::size_t>(tx)])] & 15;
    }
  }
  return image;
}

std::string kittyShow(const IndexedImage& image, unsigned id, int columns, int rows) {
  return kittyCommand("a=T,f=24,o=z,s=" + std::to_string(image.width) +
                          ",v=" + std::to_string(image.height) + ",i=" + std::to_string(id) +
                          ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) +
                          ",C=1,q=2",
                      image);
}

std::string kittyPatch(const IndexedImage& part, unsigned id, int x, int y) {
  return kittyCommand("a=f,r=1,i=" + std::to_string(id) + ",x=" + std::to_string(x) +
                          ",y=" + std::to_string(y) + ",s=" + std::to_string(part.width) +
                          ",v=" + std::to_string(part.height) + ",f=24,o=z,X=1,q=2",
                      part);
}

std::string kittyRemove(unsigned id) {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
}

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

PixelLayout pixelLayout(int columns, int rows, int cellWidth, int cellHeight, bool spareLastRow) {
  PixelLayout layout;
  const int usableRows = std::max(rows - (spareLastRow ? 1 : 0), 0);
  if (columns <= 0 || usableRows <= 0 || cellWidth <= 0 || cellHeight <= 0) return layout;
  const long width = static_cast<long>(columns) * cellWidth;
  const long height = static_cast<long>(usableRows) * cellHeight;
  if (width * pictureHeight <= height * pictureWidth) {
    layout.pixelWidth = static_cast<int>(width);
    layout.pixelHeight = static_cast<int>(width * pictureHeight / pictureWidth);
  } else {
    layout.pixelHeight = static_cast<int>(height);
    layout.pixelWidth = static_cast<int>(height * pictureWidth / pictureHeight);
  }
  layout.columns = (layout.pixelWidth + cellWidth - 1) / cellWidth;
  layout.rows = (layout.pixelHeight + cellHeight - 1) / cellHeight;
  layout.left = 1 + (columns - layout.columns) / 2;
  layout.top = 1 + (usableRows - layout.rows) / 2;
  return layout;
}

void PixelPicture::setCellSize(int cellWidth, int cellHeight) {
  if (cellWidth == cellWidth_ && cellHeight == cellHeight_) return;
  cellWidth_ = cellWidth;
  cellHeight_ = cellHeight;
  invalidate();
}

std::string PixelPicture::update(const GraphicsSurface::Picture& picture, int columns, int rows) {
  std::string out;
  const bool sixel = protocol_ == GraphicsProtocol::sixel;
  // Kitty scales the picture itself: the cell size only shapes the layout, and a guess
  // of 1 : 2 serves where the terminal did not tell it.
  const int cellWidth = cellWidth_ > 0 ? cellWidth_ : 8;
  const int cellHeight = cellHeight_ > 0 ? cellHeight_ : 16;
  const PixelLayout layout = pixelLayout(columns, rows, cellWidth, cellHeight, sixel);
  if (layout.columns == 0 || layout.rows == 0) return out;
  const bool moved = layout.left != layout_.left || layout.top != layout_.top ||
                     layout.pixelWidth != layout_.pixelWidth ||
                     layout.pixelHeight != layout_.pixelHeight;
  if (moved) shown_.reset();
  layout_ = layout;
  // Without patches: the whole image again, in place of the old one.
  if (shown_ && !sixel && !patches_ && *shown_ != picture) shown_.reset();

  if (!shown_) {
    appendCursorMove(out, layout.top, layout.left);
    if (sixel) {
      out += sixelImage(scaledPart(picture, 0, 0, pictureWidth, pictureHeight, layout.pixelWidth,
                                   layout.pixelHeight));
    } else {
      IndexedImage whole;
      whole.width = pictureWidth;
      whole.height = pictureHeight;
      whole.pixels.assign(picture.begin(), picture.end());
      // An image still stored from before (a new size, a redraw) goes first, placement and all.
      if (placed_) out.insert(0, kittyRemove(kittyImageId));
      out += kittyShow(whole, kittyImageId, layout.columns, layout.rows);
      placed_ = true;
    }
    shown_ = picture;
    return out;
  }

  // Bands of source rows: one cell row of the terminal for sixel (patches go where a cell
  // begins), one text row of the graphics screen for kitty.
  const int bands = sixel ? layout.rows : pictureHeight / kittyBandHeight;
  for (int band = 0; band < bands; ++band) {
    int targetTop = 0, targetBottom = 0, sourceTop, sourceBottom;
    if (sixel) {
      targetTop = band * cellHeight;
      targetBottom = std::min((band + 1) * cellHeight, layout.pixelHeight);
      sourceTop = static_cast<int>(static_cast<long>(2 * targetTop + 1) * pictureHeight /
                                   (2L * layout.pixelHeight));
      sourceBottom = static_cast<int>(static_cast<long>(2 * targetBottom - 1) * pictureHeight /
                                      (2L * layout.pixelHeight)) +
                     1;
    } else {
      sourceTop = band * kittyBandHeight;
      sourceBottom = sourceTop + kittyBandHeight;
    }
    sourceBottom = std::min(sourceBottom, pictureHeight);
    int first = pictureWidth, last = -1;
    for (int y = sourceTop; y < sourceBottom; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * pictureWidth;
      for (int x = 0; x < pictureWidth; ++x) {
        if (picture[row + x] != (*shown_)[row + x]) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    }
    if (last < 0) continue;
    if (sixel) {
      // The cells that show the changed source columns.
      const int fromX =
          static_cast<int>(static_cast<long>(first) * layout.pixelWidth / pictureWidth);
      const int toX = static_cast<int>(std::min<long>(
          static_cast<long>(last + 1) * layout.pixelWidth / pictureWidth + 1, layout.pixelWidth));
      const int firstCell = fromX / cellWidth;
      const int lastCell = std::max(toX - 1, fromX) / cellWidth;
      const int left = firstCell * cellWidth;
      const int right = std::min((lastCell + 1) * cellWidth, layout.pixelWidth);
      // Scale the whole picture's geometry, then cut: the patch matches the first image.
      IndexedImage part;
      part.width = right - left;
      part.height = targetBottom - targetTop;
      part.pixels.resize(static_cast<std::size_t>(part.width) * part.height);
      for (int ty = 0; ty < part.height; ++ty) {
        const long sy =
            static_cast<long>(2 * (targetTop + ty) + 1) * pictureHeight / (2L * layout.pixelHeight);
        for (int tx = 0; tx < part.width; ++tx) {
          const long sx =
              static_cast<long>(2 * (left + tx) + 1) * pictureWidth / (2L * layout.pixelWidth);
          part.pixels[static_cast<std::size_t>(ty) * part.width + tx] =
              picture[static_cast<std::size_t>(std::min(sy, 479L)) * pictureWidth +
                      static_cast<std::size_t>(std::min(sx, 639L))] &
              15;
        }
      }
      appendCursorMove(out, layout.top + band, layout.left + firstCell);
      out += sixelImage(part);
    } else {
      IndexedImage part;
      part.width = last + 1 - first;
      part.height = sourceBottom - sourceTop;
      part.pixels.reserve(static_cast<std::size_t>(part.width) * part.height);
      for (int y = sourceTop; y < sourceBottom; ++y) {
        const auto row = picture.begin() + static_cast<long>(y) * pictureWidth;
        part.pixels.insert(part.pixels.end(), row + first, row + last + 1);
      }
      out += kittyPatch(part, kittyImageId, first, sourceTop);
    }
  }
  shown_ = picture;
  return out;
}

std::string PixelPicture::remove() {
  std::string out;
  if (protocol_ == GraphicsProtocol::kitty && placed_) out = kittyRemove(kittyImageId);
  if (protocol_ == GraphicsProtocol::sixel && shown_) out = "\x1b[0m\x1b[2J";
  placed_ = false;
  layout_ = PixelLayout{};
  shown_.reset();
  return out;
}

}  // namespace qx

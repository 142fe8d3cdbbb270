/*
 * Builds the escape sequences as strings and leaves sending them to the caller. Showing and
 * patching share one path: palette indices become RGB bytes, which are deflated, base64-coded and
 * cut into chunks behind the command's keys. Removal carries no payload and skips that path. No
 * state is kept here, so the caller must show an id before patching it.
 */
#include "terminal/KittyGraphics.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>

#include "screen/Palette.h"
#include "terminal/Base64.h"

namespace qx {
namespace {

// A multiple of 4, so no chunk but the last can end inside a base64 group.
constexpr std::size_t kittyChunk = 4096;  // base64 characters per escape sequence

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
  // Worst-case size going in; compress2 overwrites it with the real one, hence the resize below.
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
  // A payload of 10000 characters goes out as 4096, 4096 and 1808, flagged m=1, m=1, m=0. Only the
  // first chunk carries the keys.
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

}  // namespace

std::string kittyShow(const IndexedImage& image, unsigned id, int columns, int rows) {
  return kittyCommand("a=T,f=24,o=z,s=" + std::to_string(image.width) +
                          ",v=" + std::to_string(image.height) + ",i=" + std::to_string(id) +
                          ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) +
                          ",C=1,q=2",
                      image);
}

std::string kittyPatch(const IndexedImage& part, unsigned id, int x, int y) {
  // r=1 edits the image's first frame in place, and X=1 overwrites pixels instead of blending
  // them.
  return kittyCommand("a=f,r=1,i=" + std::to_string(id) + ",x=" + std::to_string(x) +
                          ",y=" + std::to_string(y) + ",s=" + std::to_string(part.width) +
                          ",v=" + std::to_string(part.height) + ",f=24,o=z,X=1,q=2",
                      part);
}

std::string kittyRemove(unsigned id) {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
}

}  // namespace qx

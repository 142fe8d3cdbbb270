#include "image/PngFile.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <vector>

#include "files/OutputFile.h"
#include "screen/Palette.h"

namespace qx {

namespace {

constexpr int paletteSize = 16;

// libpng reports errors through a callback that must not return. The message is kept here
// and the callback jumps back to the one setjmp in writePngRows.
struct PngErrorState {
  std::jmp_buf jump;
  char message[256];
};

void pngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  std::longjmp(state->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// libpng's output: the bytes gather in a string. An allocation that fails becomes libpng's
// own error, so that no exception crosses the library.
void appendPngBytes(png_structp png, png_bytep bytes, std::size_t count) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  try {
    out->append(reinterpret_cast<const char*>(bytes), count);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void flushNothing(png_structp) {}

// Runs the libpng calls. Only trivially destructible objects live in this frame, so the
// jump back from pngError skips no destructor. Returns false with state.message set on
// failure.
bool writePngRows(std::string* out, const IndexedImage& image, int bitDepth, png_bytep* rows,
                  PngErrorState& state) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning);
  if (png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(state.message, sizeof state.message, "out of memory");
    return false;
  }
  if (setjmp(state.jump)) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, appendPngBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), bitDepth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color palette[paletteSize];
  for (int k = 0; k < paletteSize; ++k) {
    palette[k] = {standardPalette[k].red, standardPalette[k].green, standardPalette[k].blue};
  }
  png_set_PLTE(png, info, palette, paletteSize);
  // A picture of 16 colours in long runs, most rows much like the one above: with each row
  // taken as its difference from the row above, run-length matching packs nearly as tightly
  // as zlib's full search (some 10 to 20 per cent larger) in a fraction of the time.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_strategy(png, Z_RLE);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

void checkImageShape(const std::string& path, const IndexedImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    throw std::runtime_error(path + ": image of " + std::to_string(image.width) + " x " +
                             std::to_string(image.height) + " pixels holds " +
                             std::to_string(image.pixels.size()) + " pixel values");
  }
}

}  // namespace

void writePng(const std::string& path, const IndexedImage& image, int bitDepth) {
  checkImageShape(path, image);
  if (bitDepth != 8 && bitDepth != 4) {
    throw std::runtime_error(path + ": no PNG of " + std::to_string(bitDepth) + " bits a pixel");
  }
  // Indices beyond the 16-entry palette would make the file invalid. At 4 bits two pixels
  // share a byte, the left one in the high half.
  const std::size_t width = static_cast<std::size_t>(image.width);
  const std::size_t rowBytes = bitDepth == 8 ? width : (width + 1) / 2;
  // The buffers are kept from picture to picture: a render writes a hundred of one size.
  static std::vector<png_byte> pixels;
  pixels.resize(rowBytes * static_cast<std::size_t>(image.height));
  if (bitDepth == 8) {
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = image.pixels[i] & 15;
  } else {
    for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
      const std::uint8_t* __restrict from = image.pixels.data() + y * width;
      png_byte* __restrict to = pixels.data() + y * rowBytes;
      for (std::size_t x = 0; x < width / 2; ++x) {
        const unsigned left = from[2 * x], right = from[2 * x + 1];
        to[x] = static_cast<png_byte>((left & 15) << 4 | (right & 15));
      }
      if (width % 2 != 0) to[width / 2] = static_cast<png_byte>((from[width - 1] & 15) << 4);
    }
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    rows[y] = pixels.data() + static_cast<std::size_t>(y) * rowBytes;
  }

  // The picture is made in memory and written as a whole, so that a file that cannot be
  // written completely never appears.
  static std::string bytes;
  bytes.clear();
  PngErrorState state{};
  const bool written = writePngRows(&bytes, image, bitDepth, rows.data(), state);
  if (!written) throw std::runtime_error(path + ": cannot write PNG: " + state.message);
  writeWholeFile(path, bytes);
}

}  // namespace qx

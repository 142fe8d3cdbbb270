#include "image/ImageFile.h"

#include <gif_lib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "screen/OutputFile.h"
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

// The GIF library's output function: the bytes go to the animation's OutputFile, whose
// first error is thrown when the file is committed.
int writeGifBytes(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* file = static_cast<OutputFile*>(gif->UserData);
  if (count <= 0) return 0;
  return file->writeNoThrow(bytes, static_cast<std::size_t>(count)) ? count : 0;
}

std::string gifErrorText(int code) {
  const char* text = GifErrorString(code);
  return text != nullptr ? text : "GIF error " + std::to_string(code);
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

GifAnimation::GifAnimation(const std::string& path, int width, int height, int delayCs)
    : path_(path), width_(width), height_(height), delayCs_(delayCs) {
  if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
    throw std::runtime_error(path + ": GIF frames cannot be " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels");
  }
  if (delayCs < 0 || delayCs > 65535) {
    throw std::runtime_error(path + ": GIF frame delay " + std::to_string(delayCs) +
                             " is out of range");
  }
  int error = 0;
  // Written through an OutputFile rather than by the GIF library, which would make the file
  // private to its owner and leave a cut-off file behind on a failure: the GIF gets the same
  // permissions as the PNG frames beside it, and appears only when complete.
  file_ = std::make_unique<OutputFile>(path);
  gif_ = EGifOpen(file_.get(), writeGifBytes, &error);
  if (gif_ == nullptr) {
    file_.reset();
    throw std::runtime_error(path + ": cannot create GIF: " + gifErrorText(error));
  }
  // Extensions (frame delay, looping) need the 89a form.
  EGifSetGifVersion(gif_, true);
  GifColorType colours[paletteSize];
  for (int k = 0; k < paletteSize; ++k) {
    colours[k] = {standardPalette[k].red, standardPalette[k].green, standardPalette[k].blue};
  }
  ColorMapObject* colourMap = GifMakeMapObject(paletteSize, colours);
  bool ok =
      colourMap != nullptr && EGifPutScreenDesc(gif_, width, height, 4, 0, colourMap) == GIF_OK;
  GifFreeMapObject(colourMap);
  // The application extension that makes viewers loop the animation forever.
  static const unsigned char loopName[] = "NETSCAPE2.0";
  static const unsigned char loopForever[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif_, 11, loopName) == GIF_OK &&
       EGifPutExtensionBlock(gif_, sizeof loopForever, loopForever) == GIF_OK &&
       EGifPutExtensionTrailer(gif_) == GIF_OK;
  if (!ok) {
    std::string reason = gifErrorText(gif_->Error);
    EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    file_->commit();  // throws the write error, if that was the cause
    file_.reset();
    throw std::runtime_error(path + ": cannot write GIF: " + reason);
  }
}

GifAnimation::~GifAnimation() {
  // Not closed: the work was abandoned, and a GIF without its end must not appear.
  if (gif_ != nullptr) {
    int error = 0;
    EGifCloseFile(gif_, &error);
  }
}

void GifAnimation::addFrame(const IndexedImage& frame) {
  if (gif_ == nullptr) throw std::runtime_error(path_ + ": GIF already closed");
  if (frame.width != width_ || frame.height != height_ ||
      frame.pixels.size() != static_cast<std::size_t>(width_) * height_) {
    throw std::runtime_error(path_ + ": GIF frame of " + std::to_string(frame.width) + " x " +
                             std::to_string(frame.height) + " pixels, the animation is " +
                             std::to_string(width_) + " x " + std::to_string(height_));
  }
  const std::size_t pixelCount = frame.pixels.size();
  std::vector<std::uint8_t> pixels(pixelCount);
  for (std::size_t i = 0; i < pixelCount; ++i) pixels[i] = frame.pixels[i] & 15;

  // Every frame but the first is drawn over the one before it, so only the rectangle that
  // holds the changed pixels is written; inside it, unchanged pixels take a colour number
  // that no changed pixel of the rectangle has, marked transparent, so that they pack into
  // long runs. A frame without changes is one transparent pixel, kept for its delay.
  int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;  // inclusive
  int transparent = NO_TRANSPARENT_COLOR;
  const bool first = previous_.empty();
  if (!first) {
    left = width_, top = height_, right = -1, bottom = -1;
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* now = pixels.data() + static_cast<std::size_t>(y) * width_;
      const std::uint8_t* before = previous_.data() + static_cast<std::size_t>(y) * width_;
      int x = 0;
      while (x < width_ && now[x] == before[x]) ++x;
      if (x == width_) continue;
      int last = width_ - 1;
      while (now[last] == before[last]) --last;
      left = std::min(left, x);
      right = std::max(right, last);
      if (top > y) top = y;
      bottom = y;
    }
    if (bottom < 0) left = top = right = bottom = 0;
    bool used[paletteSize] = {};
    for (int y = top; y <= bottom; ++y) {
      const std::size_t row = static_cast<std::size_t>(y) * width_;
      for (int x = left; x <= right; ++x) {
        if (pixels[row + x] != previous_[row + x]) used[pixels[row + x]] = true;
      }
    }
    for (int k = 0; k < paletteSize; ++k) {
      if (!used[k]) {
        transparent = k;
        break;
      }
    }
  }

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delayCs_;
  control.TransparentColor = transparent;
  GifByteType extension[4];
  std::size_t extensionLength = EGifGCBToExtension(&control, extension);
  const int rectWidth = right - left + 1, rectHeight = bottom - top + 1;
  bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extensionLength),
                             extension) == GIF_OK &&
            EGifPutImageDesc(gif_, left, top, rectWidth, rectHeight, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<std::size_t>(rectWidth));
  for (int y = top; ok && y <= bottom; ++y) {
    const std::size_t start = static_cast<std::size_t>(y) * width_ + left;
    for (int x = 0; x < rectWidth; ++x) {
      const std::uint8_t pixel = pixels[start + x];
      const bool unchanged = transparent != NO_TRANSPARENT_COLOR && pixel == previous_[start + x];
      row[x] = unchanged ? static_cast<GifPixelType>(transparent) : pixel;
    }
    ok = EGifPutLine(gif_, row.data(), rectWidth) == GIF_OK;
  }
  if (!ok) {
    const std::string reason = gifErrorText(gif_->Error);
    int error = 0;
    EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    file_->commit();  // throws the write error, if that was the cause
    file_.reset();
    throw std::runtime_error(path_ + ": cannot write GIF: " + reason);
  }
  previous_ = std::move(pixels);
}

void GifAnimation::close() {
  if (gif_ == nullptr) return;
  int error = 0;
  int result = EGifCloseFile(gif_, &error);  // frees gif_ whatever the result
  gif_ = nullptr;
  std::unique_ptr<OutputFile> file = std::move(file_);
  if (result != GIF_OK) {
    file->commit();  // throws the write error, if that was the cause
    file->discard();
    throw std::runtime_error(path_ + ": cannot finish GIF: " + gifErrorText(error));
  }
  file->commit();
}

}  // namespace qx

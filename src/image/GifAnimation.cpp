#include "image/GifAnimation.h"

#include <gif_lib.h>

#include <algorithm>
#include <stdexcept>

#include "files/OutputFile.h"
#include "screen/Palette.h"

namespace qx {

namespace {

constexpr int paletteSize = 16;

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

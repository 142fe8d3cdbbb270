#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "screen/IndexedImage.h"

struct GifFileType;

namespace qx {

class OutputFile;

// An animated GIF of equal-sized frames in the 16 standard colours, looping forever, each
// frame shown for `delayCs` hundredths of a second. Frames are written as they are added to
// a temporary file: the first whole, each later one as the rectangle of pixels that changed,
// drawn over the frame before it, with its unchanged pixels transparent. close() finishes it
// and puts it in place. An animation that is not closed, or fails, leaves no file.
class GifAnimation {
 public:
  // Creates the file. Throws std::runtime_error when it cannot, or when the size or the
  // delay is out of range.
  GifAnimation(const std::string& path, int width, int height, int delayCs);
  GifAnimation(const GifAnimation&) = delete;
  GifAnimation& operator=(const GifAnimation&) = delete;
  ~GifAnimation();  // removes an animation that was not closed; never throws

  // Appends a frame of the animation's size. Throws std::runtime_error on a frame of another
  // size, after close(), or when writing fails.
  void addFrame(const IndexedImage& frame);
  // Finishes the file. Later calls do nothing. Throws std::runtime_error when it fails.
  void close();

 private:
  std::string path_;
  int width_, height_, delayCs_;
  GifFileType* gif_ = nullptr;
  std::unique_ptr<OutputFile> file_;
  std::vector<std::uint8_t> previous_;  // the picture so far, colour numbers 0 to 15
};

}  // namespace qx

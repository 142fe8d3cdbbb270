#include "image/GifAnimation.h"
#include "image/PngFile.h"

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/Palette.h"
#include "screen/ScreenImage.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// What a PNG file holds, as read back by libpng without any conversion.
struct PngContents {
  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colourType = 0;
  std::vector<png_color> palette;
  std::vector<std::uint8_t> pixels;
  std::string error;
};

void pngReadError(png_structp png, png_const_charp) {
  std::longjmp(png_jmpbuf(png), 1);
}

// Only trivially destructible objects are created in this frame after setjmp.
void readPngInto(std::FILE* file, PngContents& out, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngReadError, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    out.error = "libpng could not read the file";
    png_destroy_read_struct(&png, &info, nullptr);
    return;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.bitDepth = png_get_bit_depth(png, info);
  out.colourType = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int paletteEntries = 0;
  if (png_get_PLTE(png, info, &palette, &paletteEntries) != 0) {
    out.palette.assign(palette, palette + paletteEntries);
  }
  if ((out.bitDepth == 8 || out.bitDepth == 4) && out.colourType == PNG_COLOR_TYPE_PALETTE &&
      out.width <= 4096 && out.height <= 4096) {
    if (out.bitDepth == 4) png_set_packing(png);  // a byte a pixel
    out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
    rows.resize(out.height);
    for (png_uint_32 y = 0; y < out.height; ++y) rows[y] = out.pixels.data() + y * out.width;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
}

PngContents readPng(const std::string& path) {
  PngContents out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    out.error = "cannot open " + path;
    return out;
  }
  std::vector<png_bytep> rows;
  readPngInto(file, out, rows);
  std::fclose(file);
  return out;
}

// Names the first pixel where two images of the same size differ.
::testing::AssertionResult samePixels(const std::vector<std::uint8_t>& actual,
                                      const IndexedImage& expected) {
  if (actual.size() != expected.pixels.size()) {
    return ::testing::AssertionFailure()
           << actual.size() << " pixels, expected " << expected.pixels.size();
  }
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] != (expected.pixels[i] & 15)) {
      return ::testing::AssertionFailure()
             << "first pixel difference at x=" << i % expected.width << ", y=" << i / expected.width
             << ": expected " << int(expected.pixels[i] & 15) << ", got " << int(actual[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

// Every colour in several places, on a frame that is neither square nor a power of two.
IndexedImage testImage(int width, int height, int seed) {
  IndexedImage image{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.pixels.push_back(static_cast<std::uint8_t>((x * 3 + y * 5 + seed) % 16));
    }
  }
  return image;
}

class ImageFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qximage-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }
  std::string file(const std::string& name) const { return (directory / name).string(); }

  fs::path directory;
};

void expectStandardPalette(const std::vector<png_color>& palette) {
  ASSERT_EQ(palette.size(), 16u);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(palette[k].red, standardPalette[k].red) << "entry " << k;
    EXPECT_EQ(palette[k].green, standardPalette[k].green) << "entry " << k;
    EXPECT_EQ(palette[k].blue, standardPalette[k].blue) << "entry " << k;
  }
}

TEST_F(ImageFiles, PngIsEightBitIndexedWithTheStandardPalette) {
  IndexedImage image = testImage(37, 11, 0);
  image.pixels[5] = 0x1c;  // beyond the palette: only the low four bits are kept
  writePng(file("a.png"), image);
  PngContents png = readPng(file("a.png"));
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.width, 37u);
  EXPECT_EQ(png.height, 11u);
  EXPECT_EQ(png.bitDepth, 8);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  expectStandardPalette(png.palette);
  EXPECT_TRUE(samePixels(png.pixels, image));
}

// At 4 bits a pixel, the same pixels two to a byte, an odd width's last byte half used.
TEST_F(ImageFiles, FourBitPngHoldsTheSamePixels) {
  for (const int width : {37, 640, 1}) {
    IndexedImage image = testImage(width, 11, 3);
    image.pixels[0] = 0xf7;  // beyond the palette: only the low four bits are kept
    writePng(file("four.png"), image, 4);
    PngContents png = readPng(file("four.png"));
    ASSERT_EQ(png.error, "") << width;
    EXPECT_EQ(png.width, static_cast<png_uint_32>(width));
    EXPECT_EQ(png.bitDepth, 4) << width;
    EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
    expectStandardPalette(png.palette);
    EXPECT_TRUE(samePixels(png.pixels, image)) << width;
  }
  EXPECT_THROW(writePng(file("two.png"), testImage(4, 4, 0), 2), std::runtime_error);
}

TEST_F(ImageFiles, SurfacePictureBecomesTheImage) {
  GraphicsSurface surface;
  surface.enterGraphicsMode();
  surface.drawBox(8, 5, 442, 469, 14);
  surface.drawCircle(600, 400, 30, 9);
  surface.drawLine(0, 479, 639, 0, 3);
  IndexedImage image = imageOf(surface);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  EXPECT_EQ(image.pixels[5 * 640 + 8], 14);
  EXPECT_EQ(image.pixels[400 * 640 + 630], 9);
  EXPECT_TRUE(samePixels({surface.picture().begin(), surface.picture().end()}, image));

  writePng(file("screen.png"), image);
  PngContents png = readPng(file("screen.png"));
  ASSERT_EQ(png.error, "");
  EXPECT_EQ(png.width, 640u);
  EXPECT_EQ(png.height, 480u);
  EXPECT_TRUE(samePixels(png.pixels, image));
}

TEST_F(ImageFiles, PngFailuresNameTheFile) {
  const std::string unwritable = file("missing-directory/a.png");
  IndexedImage wrongSize = testImage(10, 10, 0);
  wrongSize.pixels.pop_back();
  const std::pair<std::string, IndexedImage> cases[] = {
      {unwritable, testImage(4, 4, 0)},
      {file("short.png"), wrongSize},
      {file("empty.png"), IndexedImage{}},
  };
  for (const auto& [path, image] : cases) {
    try {
      writePng(path, image);
      ADD_FAILURE() << path << ": written";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()).rfind(path + ": ", 0), 0u) << error.what();
    }
  }
}

// A GIF frame's rectangle and the colour number it marks transparent.
struct GifRectangle {
  int left, top, width, height, transparent;
  bool operator==(const GifRectangle&) const = default;
};

struct GifContents {
  int width = 0, height = 0, frames = 0;
  std::vector<GifColorType> palette;
  // What the animation shows after each frame: the frame drawn over the picture before it.
  std::vector<std::vector<std::uint8_t>> pixels;
  std::vector<GifRectangle> rectangles;
  std::vector<int> delaysCs;
  bool loops = false;
  std::string error;
};

GifContents readGif(const std::string& path) {
  GifContents out;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    out.error = GifErrorString(error);
    return out;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    out.error = GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return out;
  }
  out.width = gif->SWidth;
  out.height = gif->SHeight;
  out.frames = gif->ImageCount;
  if (gif->SColorMap != nullptr) {
    out.palette.assign(gif->SColorMap->Colors, gif->SColorMap->Colors + gif->SColorMap->ColorCount);
  }
  std::vector<std::uint8_t> shown(static_cast<std::size_t>(out.width) * out.height, 0);
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& frame = gif->SavedImages[i];
    const GifImageDesc& at = frame.ImageDesc;
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    out.delaysCs.push_back(DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK ? control.DelayTime
                                                                               : -1);
    out.rectangles.push_back({at.Left, at.Top, at.Width, at.Height, control.TransparentColor});
    for (int y = 0; y < at.Height; ++y) {
      for (int x = 0; x < at.Width; ++x) {
        const int pixel = frame.RasterBits[static_cast<std::size_t>(y) * at.Width + x];
        if (pixel == control.TransparentColor) continue;
        if (at.Left + x < out.width && at.Top + y < out.height) {
          shown[static_cast<std::size_t>(at.Top + y) * out.width + at.Left + x] =
              static_cast<std::uint8_t>(pixel);
        }
      }
    }
    out.pixels.push_back(shown);
  }
  // The looping extension comes before the first frame, so giflib files it with that frame.
  if (gif->ImageCount > 0) {
    const SavedImage& first = gif->SavedImages[0];
    for (int i = 0; i < first.ExtensionBlockCount; ++i) {
      const ExtensionBlock& block = first.ExtensionBlocks[i];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::string(reinterpret_cast<const char*>(block.Bytes), 11) == "NETSCAPE2.0") {
        out.loops = true;
      }
    }
  }
  DGifCloseFile(gif, &error);
  return out;
}

TEST_F(ImageFiles, GifHoldsEveryFrameInOrder) {
  const IndexedImage frames[] = {testImage(23, 9, 0), testImage(23, 9, 7), testImage(23, 9, 11)};
  {
    GifAnimation gif(file("a.gif"), 23, 9, 25);
    for (const IndexedImage& frame : frames) gif.addFrame(frame);
    gif.close();
    gif.close();  // a second close does nothing
  }
  GifContents contents = readGif(file("a.gif"));
  ASSERT_EQ(contents.error, "");
  EXPECT_EQ(contents.width, 23);
  EXPECT_EQ(contents.height, 9);
  ASSERT_EQ(contents.frames, 3);
  ASSERT_EQ(contents.palette.size(), 16u);
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(contents.palette[k].Red, standardPalette[k].red) << "entry " << k;
    EXPECT_EQ(contents.palette[k].Green, standardPalette[k].green) << "entry " << k;
    EXPECT_EQ(contents.palette[k].Blue, standardPalette[k].blue) << "entry " << k;
  }
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(samePixels(contents.pixels[i], frames[i])) << "frame " << i;
    EXPECT_EQ(contents.delaysCs[i], 25) << "frame " << i;
  }
  EXPECT_TRUE(contents.loops);
}

TEST_F(ImageFiles, GifFramesHoldOnlyTheChangedRectangle) {
  IndexedImage first = testImage(30, 20, 3);
  IndexedImage changed = first;
  // Pixels (4, 5) and (9, 7) change: the rectangle is x 4 to 9, y 5 to 7.
  changed.pixels[5 * 30 + 4] = (first.pixels[5 * 30 + 4] + 1) % 16;
  changed.pixels[7 * 30 + 9] = (first.pixels[7 * 30 + 9] + 2) % 16;
  // Row 12, x 0 to 15, each one colour on: (3x + c) % 16 takes all 16 colours, so no colour
  // is free to stand for the unchanged pixels.
  IndexedImage everyColour = changed;
  for (int x = 0; x < 16; ++x) {
    std::uint8_t& pixel = everyColour.pixels[12 * 30 + x];
    pixel = static_cast<std::uint8_t>((pixel + 1) % 16);
  }
  const IndexedImage frames[] = {first, first, changed, everyColour, first};
  {
    GifAnimation gif(file("r.gif"), 30, 20, 7);
    for (const IndexedImage& frame : frames) gif.addFrame(frame);
    gif.close();
  }
  const GifContents contents = readGif(file("r.gif"));
  ASSERT_EQ(contents.error, "");
  ASSERT_EQ(contents.frames, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(samePixels(contents.pixels[i], frames[i])) << "frame " << i;
    EXPECT_EQ(contents.delaysCs[i], 7) << "frame " << i;
  }
  const int none = NO_TRANSPARENT_COLOR;
  EXPECT_EQ(contents.rectangles[0], (GifRectangle{0, 0, 30, 20, none}));
  // No change: one transparent pixel holds the frame's time.
  EXPECT_EQ(contents.rectangles[1].width * contents.rectangles[1].height, 1);
  EXPECT_NE(contents.rectangles[1].transparent, none);
  EXPECT_EQ(contents.rectangles[2].left, 4);
  EXPECT_EQ(contents.rectangles[2].top, 5);
  EXPECT_EQ(contents.rectangles[2].width, 6);
  EXPECT_EQ(contents.rectangles[2].height, 3);
  EXPECT_NE(contents.rectangles[2].transparent, none);
  EXPECT_EQ(contents.rectangles[3].transparent, none);
}

TEST_F(ImageFiles, GifThatIsNotClosedLeavesNoFile) {
  {
    GifAnimation gif(file("b.gif"), 640, 480, 50);
    GraphicsSurface surface;
    surface.enterGraphicsMode();
    gif.addFrame(imageOf(surface));
  }
  EXPECT_FALSE(fs::exists(file("b.gif")));
  EXPECT_TRUE(fs::is_empty(directory));
}

TEST_F(ImageFiles, GifMisuseIsRefused) {
  EXPECT_THROW(GifAnimation(file("missing-directory/a.gif"), 10, 10, 5), std::runtime_error);
  EXPECT_THROW(GifAnimation(file("zero.gif"), 0, 10, 5), std::runtime_error);
  EXPECT_THROW(GifAnimation(file("delay.gif"), 10, 10, -1), std::runtime_error);

  GifAnimation gif(file("c.gif"), 10, 10, 5);
  EXPECT_THROW(gif.addFrame(testImage(10, 11, 0)), std::runtime_error);
  IndexedImage missingPixel = testImage(10, 10, 0);
  missingPixel.pixels.pop_back();
  EXPECT_THROW(gif.addFrame(missingPixel), std::runtime_error);
  gif.addFrame(testImage(10, 10, 0));
  gif.close();
  EXPECT_THROW(gif.addFrame(testImage(10, 10, 0)), std::runtime_error);
  EXPECT_EQ(readGif(file("c.gif")).frames, 1);
}

}  // namespace
}  // namespace qx

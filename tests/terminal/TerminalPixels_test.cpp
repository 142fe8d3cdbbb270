// The terminal's pixel pictures: base64, the kitty graphics commands (checked byte for byte
// and by unpacking their payload), sixel images byte for byte, the layout, and updates
// that send only what changed.

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/Base64.h"
#include "terminal/KittyGraphics.h"
#include "terminal/PixelPicture.h"
#include "terminal/PixelScaling.h"
#include "terminal/Sixel.h"
#include "terminal/TerminalRenderer.h"

namespace qx {
namespace {

using Picture = GraphicsSurface::Picture;

// The pixels are palette indices in row order, row 0 first, so the vector should hold width *
// height of them; nothing here checks that.
IndexedImage imageOf(int width, int height, std::vector<std::uint8_t> pixels) {
  return IndexedImage{width, height, std::move(pixels)};
}

// An independent base64 decoder, for reading payloads back.
std::string unbase64(std::string_view text) {
  // Gives the six-bit value of a base64 character, or -1 for one outside the alphabet, which
  // includes the padding "=".
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  // Bits already written out stay in here and drift off the top; only the low count bits are still
  // pending, and the 0xff mask below hides the rest.
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v = value(c);
    // Skipping "=" is enough to handle padding, because fewer than eight leftover bits yield no
    // byte. "Zg==" gives 25 and 32, so bits is 1632 with count 12; 1632 >> 4 is 102, "f", and the
    // last four bits are dropped.
    if (v < 0) continue;
    bits = bits << 6 | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xff);
    }
  }
  return out;
}

std::string inflated(const std::string& bytes, std::size_t expectedSize) {
  // The 16 spare bytes let a payload slightly longer than expected still unpack, so that it shows
  // up as a wrong size or content in the caller's comparison rather than as a zlib buffer error.
  std::string out(expectedSize + 16, '\0');
  uLongf length = static_cast<uLongf>(out.size());
  EXPECT_EQ(
      uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                 reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size())),
      Z_OK);
  // uncompress has replaced length with the number of bytes it really wrote, so this cuts off the
  // spare room.
  out.resize(length);
  return out;
}

// A kitty command split into its escape sequences: the keys of the first and every
// chunk's payload.
struct KittyChunks {
  std::vector<std::string> controls;  // the text between "ESC _ G" and ";"
  std::vector<std::string> payloads;
};

// Consumes the text one escape sequence at a time. A sequence without a ";", such as the one
// kittyRemove builds, ends the loop without being recorded, so callers check the number of chunks
// before indexing them.
KittyChunks splitKitty(std::string_view bytes) {
  KittyChunks chunks;
  while (!bytes.empty()) {
    EXPECT_TRUE(bytes.starts_with("\x1b_G")) << bytes.substr(0, 20);
    // The EXPECT above records a failure but carries on, so the loop has to be left by hand before
    // the offsets below are applied to text of another shape.
    if (!bytes.starts_with("\x1b_G")) break;
    // The first ";" ends the keys, since they are separated by commas and base64 has no semicolon.
    std::size_t semicolon = bytes.find(';');
    std::size_t end = bytes.find("\x1b\\");
    EXPECT_NE(end, std::string_view::npos);
    if (semicolon == std::string_view::npos || end == std::string_view::npos) break;
    chunks.controls.emplace_back(bytes.substr(3, semicolon - 3));
    chunks.payloads.emplace_back(bytes.substr(semicolon + 1, end - semicolon - 1));
    // Steps over the two-byte terminator too, so the next pass starts on the following chunk's
    // introducer.
    bytes.remove_prefix(end + 2);
  }
  return chunks;
}

TEST(TerminalPixels, Base64OfTheStandardCases) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
      {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(base64(bytes), text) << text;
  // The explicit length matters: built from the literal alone, the string would stop at the first
  // zero byte and be empty.
  EXPECT_EQ(base64(std::string("\0\0", 2)), "AAA=");
  // The four groups of six bits are 63, 48, 3 and 62, so this covers both "/" and "+".
  EXPECT_EQ(base64(std::string("\xff\x00\xfe", 3)), "/wD+");
}

TEST(TerminalPixels, KittyShowsPatchesAndRemovesAnImage) {
  const IndexedImage image = imageOf(2, 1, {4, 15});  // red, white
  KittyChunks show = splitKitty(kittyShow(image, 7, 3, 2));
  ASSERT_EQ(show.controls.size(), 1u);
  EXPECT_EQ(show.controls[0], "a=T,f=24,o=z,s=2,v=1,i=7,c=3,r=2,C=1,q=2,m=0");
  // The compressed bytes may differ between zlib builds, so the unpacked RGB is compared: three
  // bytes a pixel, index 4 as aa0000 and 15 as ffffff.
  EXPECT_EQ(inflated(unbase64(show.payloads[0]), 6), std::string("\xaa\x00\x00\xff\xff\xff", 6));

  // For a patch, 5 and 16 are the pixel position inside the shown image, whereas the 3 and 2 given
  // to kittyShow above are a size in cells.
  KittyChunks patch = splitKitty(kittyPatch(imageOf(1, 2, {0, 9}), 7, 5, 16));
  ASSERT_EQ(patch.controls.size(), 1u);
  EXPECT_EQ(patch.controls[0], "a=f,r=1,i=7,x=5,y=16,s=1,v=2,f=24,o=z,X=1,q=2,m=0");
  EXPECT_EQ(inflated(unbase64(patch.payloads[0]), 6), std::string("\x00\x00\x00\x55\x55\xff", 6));

  EXPECT_EQ(kittyRemove(7), "\x1b_Ga=d,d=I,i=7,q=2\x1b\\");
}

TEST(TerminalPixels, KittySplitsALargePictureIntoChunksOfAtMost4096) {
  // Noise is needed to get many chunks: 307200 pixels of four random bits cannot shrink much below
  // 153600 bytes, while a flat picture would compress to very little. The fixed seed gives the
  // same picture on each run.
  std::mt19937 random(11);
  IndexedImage image = imageOf(640, 480, std::vector<std::uint8_t>(640 * 480));
  for (std::uint8_t& pixel : image.pixels) pixel = static_cast<std::uint8_t>(random() & 15);
  KittyChunks chunks = splitKitty(kittyShow(image, 9, 80, 30));
  // More than two chunks guarantees a first, a last and at least one in between, so front() and
  // back() are valid and the loop below has something to check.
  ASSERT_GT(chunks.controls.size(), 2u);
  EXPECT_EQ(chunks.controls.front(), "a=T,f=24,o=z,s=640,v=480,i=9,c=80,r=30,C=1,q=2,m=1");
  for (std::size_t i = 1; i + 1 < chunks.controls.size(); ++i) EXPECT_EQ(chunks.controls[i], "m=1");
  EXPECT_EQ(chunks.controls.back(), "m=0");
  std::string payload;
  for (std::size_t i = 0; i < chunks.payloads.size(); ++i) {
    if (i + 1 < chunks.payloads.size()) {
      // 4096 is a multiple of four, so a full chunk ends on a base64 group boundary and needs no
      // padding in the middle of the payload.
      EXPECT_EQ(chunks.payloads[i].size(), 4096u);
    }
    EXPECT_LE(chunks.payloads[i].size(), 4096u);
    payload += chunks.payloads[i];
  }
  // The chunks are slices of one base64 text holding one zlib stream, so they must be joined
  // before decoding and unpacking.
  std::string rgb = inflated(unbase64(payload), 640 * 480 * 3);
  ASSERT_EQ(rgb.size(), 640u * 480 * 3);
  // Pixel 1000 in its palette colour.
  const std::uint8_t colour = image.pixels[1000];
  // Only the red part of each of the 16 palette colours, indexed by palette number.
  const std::uint8_t expectedRed[16] = {0,  0,  0,  0,  170, 170, 170, 170,
                                        85, 85, 85, 85, 255, 255, 255, 255};
  // Pixel 1000 starts at byte 1000 * 3 of the RGB data, and its first byte is red.
  EXPECT_EQ(static_cast<std::uint8_t>(rgb[3000]), expectedRed[colour]);
}

TEST(TerminalPixels, SixelImagesByteForByte) {
  // All sixteen colours are defined in each image, used or not, with parts in percent: 170 of 255
  // becomes 67 and 85 becomes 33.
  const std::string header =
      "#0;2;0;0;0#1;2;0;0;67#2;2;0;67;0#3;2;0;67;67#4;2;67;0;0#5;2;67;0;67#6;2;67;33;0"
      "#7;2;67;67;67#8;2;33;33;33#9;2;33;33;100#10;2;33;100;33#11;2;33;100;100"
      "#12;2;100;33;33#13;2;100;33;100#14;2;100;100;33#15;2;100;100;100";
  // Two bands: six rows, then one. Column 0 yellow above, column 1 yellow in row 2 only.
  std::vector<std::uint8_t> pixels(3 * 7, 0);
  for (int y = 0; y < 6; ++y) pixels[static_cast<std::size_t>(y) * 3] = 14;
  pixels[2 * 3 + 1] = 14;
  pixels[6 * 3 + 1] = 9;
  pixels[6 * 3 + 2] = 9;
  // A sixel character is 63 plus a bit for each of six rows, top row lowest. Column 0 has all six
  // rows in colour 14, giving 126, "~"; column 1 has only row 2, giving 63 + 4, "C". Colour 0
  // fills the rest, so its column 1 is 63 + 59, "z". "$" goes back to the start of the band for
  // the next colour and "-" moves to the next band.
  EXPECT_EQ(sixelImage(imageOf(3, 7, pixels)),
            "\x1bP0;1q\"1;1;3;7" + header + "#0?z~$#14~C-#0@$#9?@@\x1b\\");
  // Runs of more than three repeat with "!"; blanks at a line's end are left out.
  EXPECT_EQ(sixelImage(imageOf(10, 1, {3, 3, 3, 5, 5, 5, 5, 5, 5, 5})), "\x1bP0;1q\"1;1;10;1" +
                                                                            header +
                                                                            "#3@@@$#5??"
                                                                            "?!7@\x1b\\");
}

TEST(TerminalPixels, LaysTheLargest4To3PictureOutCentred) {
  struct Case {
    int columns, rows, cellWidth, cellHeight;
    // When set, the bottom row of the terminal is left out of the space the picture may use.
    bool spare;
    PixelLayout expected;
  };
  // The first case traced: 100 * 6 is 600 pixels wide, so 450 high, which covers 35 rows of 13. Of
  // the 39 usable rows four are left over, two go above, and counting from 1 the top is row 3.
  const Case cases[] = {
      // xterm's 6 x 13 font: width-bound, the bottom row kept free.
      {100, 40, 6, 13, true, {1, 3, 100, 35, 600, 450}},
      // 8 x 16 cells at 80 x 25: height-bound, 533 pixels wide over 67 cells.
      {80, 25, 8, 16, false, {7, 1, 67, 25, 533, 400}},
      // Exactly 640 x 480 in 80 x 30 cells.
      {80, 31, 8, 16, true, {1, 1, 80, 30, 640, 480}},
  };
  for (const Case& c : cases) {
    PixelLayout got = pixelLayout(c.columns, c.rows, c.cellWidth, c.cellHeight, c.spare);
    EXPECT_EQ(got.left, c.expected.left) << c.columns << "x" << c.rows;
    EXPECT_EQ(got.top, c.expected.top);
    EXPECT_EQ(got.columns, c.expected.columns);
    EXPECT_EQ(got.rows, c.expected.rows);
    EXPECT_EQ(got.pixelWidth, c.expected.pixelWidth);
    EXPECT_EQ(got.pixelHeight, c.expected.pixelHeight);
  }
  EXPECT_EQ(pixelLayout(80, 25, 0, 16, false).columns, 0);  // no cell size: no picture
}

TEST(TerminalPixels, ScalesByTheNearestSourcePixel) {
  auto picture = std::make_unique<Picture>();
  (*picture)[0] = 1;
  (*picture)[1] = 2;
  (*picture)[640] = 3;
  (*picture)[643] = 6;
  // The arguments are the source's left, top, width and height, then the output's width and
  // height. Pixel (1, 1) was not set, hence the zeros at the lower right.
  IndexedImage doubled = scaledPart(*picture, 0, 0, 2, 2, 4, 4);
  EXPECT_EQ(doubled.pixels,
            (std::vector<std::uint8_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 0, 0, 3, 3, 0, 0}));
  // Shrinking by two takes the source pixel under the centre of each output pixel: (0 + 0.5) * 2
  // is 1 and (1 + 0.5) * 2 is 3, and likewise row 1 of the two rows.
  IndexedImage halved = scaledPart(*picture, 0, 0, 4, 2, 2, 1);
  EXPECT_EQ(halved.pixels, (std::vector<std::uint8_t>{0, 6}));  // pixels 1 and 3 of row 1
}

TEST(TerminalPixels, SixelSendsOnlyTheCellsThatChanged) {
  auto picture = std::make_unique<Picture>();
  // With 8 x 16 cells in 80 x 31 the picture is shown at its own 640 x 480, so a pixel's cell is
  // simply x / 8 + 1 and y / 16 + 1.
  PixelPicture pixels(GraphicsProtocol::sixel, 8, 16);
  std::string first = pixels.update(*picture, 80, 31);
  EXPECT_TRUE(first.starts_with("\x1b[1;1H\x1bP0;1q\"1;1;640;480")) << first.substr(0, 30);
  // update remembers what it last sent, so an unchanged picture at an unchanged size costs no
  // output.
  EXPECT_EQ(pixels.update(*picture, 80, 31), "");

  (*picture)[37 * 640 + 100] = 14;   // cell row 3, column 13
  (*picture)[300 * 640 + 639] = 12;  // cell row 19, column 80
  std::string patch = pixels.update(*picture, 80, 31);
  const std::string at3 = "\x1b[3;13H\x1bP0;1q\"1;1;8;16";
  const std::string at19 = "\x1b[19;80H\x1bP0;1q\"1;1;8;16";
  EXPECT_EQ(patch.find(at3), 0u);
  EXPECT_NE(patch.find(at19), std::string::npos);
  // The search starts past the first patch's own cursor move, so the next one found has to be the
  // move to row 19.
  EXPECT_EQ(patch.find("\x1b[", at3.size() + 1), patch.find(at19));  // two patches, no more

  // The sixel picture is taken away by resetting the colours and clearing the whole screen, text
  // included. It also forgets what was sent, so the next update is a full picture.
  EXPECT_EQ(pixels.remove(), "\x1b[0m\x1b[2J");
  EXPECT_TRUE(pixels.update(*picture, 80, 31).starts_with("\x1b[1;1H\x1bP0;1q\"1;1;640;480"));
  // Forces a full picture as well, but returns no bytes to clear the screen.
  pixels.invalidate();
  EXPECT_TRUE(pixels.update(*picture, 80, 31).starts_with("\x1b[1;1H\x1bP0;1q\"1;1;640;480"));
  // A new size moves the picture: all of it again, where it now goes.
  EXPECT_TRUE(pixels.update(*picture, 100, 40).starts_with("\x1b[1;1H\x1bP0;1q\"1;1;800;600"));
}

TEST(TerminalPixels, KittyPatchesTheChangedBandsOfTheShownImage) {
  auto picture = std::make_unique<Picture>();
  PixelPicture pixels(GraphicsProtocol::kitty, 0, 0);  // cell size unknown: the terminal scales
  std::string first = pixels.update(*picture, 100, 30);
  EXPECT_TRUE(
      first.starts_with("\x1b[1;11H\x1b_Ga=T,f=24,o=z,s=640,v=480,i=7001,c=80,r=30,C=1,q=2,m=0;"))
      << first.substr(0, 60);
  EXPECT_EQ(pixels.update(*picture, 100, 30), "");

  (*picture)[37 * 640 + 100] = 14;
  (*picture)[40 * 640 + 130] = 14;
  // Both changes lie in the 16-row band from y 32 to 47, so they share one patch, as wide as the
  // changed columns: 100 to 130, which is 31 pixels.
  KittyChunks patch = splitKitty(pixels.update(*picture, 100, 30));
  ASSERT_EQ(patch.controls.size(), 1u);
  EXPECT_EQ(patch.controls[0], "a=f,r=1,i=7001,x=100,y=32,s=31,v=16,f=24,o=z,X=1,q=2,m=0");
  std::string rgb = inflated(unbase64(patch.payloads[0]), 31 * 16 * 3);
  ASSERT_EQ(rgb.size(), 31u * 16 * 3);
  // Offsets are relative to the patch: row 37 - 32 = 5 and column 100 - 100 = 0, at 31 pixels a
  // row and three bytes a pixel.
  EXPECT_EQ(rgb.substr((5 * 31) * 3, 3), "\xff\xff\x55");       // (100, 37)
  EXPECT_EQ(rgb.substr((8 * 31 + 30) * 3, 3), "\xff\xff\x55");  // (130, 40)
  // The patch is a full rectangle, so unchanged pixels such as (100, 32) are sent along in their
  // current colour.
  EXPECT_EQ(rgb.substr(0, 3), std::string(3, '\0'));

  // Redrawn at another size: the old image goes, the new one is placed where it now fits.
  EXPECT_TRUE(
      pixels.update(*picture, 120, 30).starts_with(kittyRemove(7001) + "\x1b[1;21H\x1b_Ga=T"));
  EXPECT_EQ(pixels.remove(), kittyRemove(7001));
  // Nothing is shown any more, so there is no image left to delete.
  EXPECT_EQ(pixels.remove(), "");

  // A terminal that cannot edit a shown image gets the whole image again on each change.
  PixelPicture whole(GraphicsProtocol::kitty, 0, 0, false);
  // The output is dropped on purpose: this call only makes the picture the shown one, so that the
  // next calls have something to compare with.
  whole.update(*picture, 100, 30);
  EXPECT_EQ(whole.update(*picture, 100, 30), "");
  (*picture)[0] = 1;
  EXPECT_TRUE(whole.update(*picture, 100, 30)
                  .starts_with(kittyRemove(7001) + "\x1b[1;11H\x1b_Ga=T,f=24,o=z,s=640,v=480,"));
}

TEST(TerminalPixels, TheRendererClearsTheCellsUnderThePictureAndBringsThemBack) {
  auto display = std::make_unique<Display>();
  display->text.cells.fill(TextCell{'A', 14, 4});
  TerminalRenderer renderer(ColourDepth::trueColour);
  // The same cell size as in the sixel test above, so in 80 x 31 the picture again starts at row
  // 1, column 1.
  renderer.usePixels(GraphicsProtocol::sixel, 8, 16);
  std::string text = renderer.update(*display, 80, 31);
  EXPECT_NE(text.find('A'), std::string::npos);
  EXPECT_EQ(text.find("\x1bP"), std::string::npos);  // the text screen stays text

  display->graphics.enterGraphicsMode();
  display->graphics.drawLine(0, 0, 639, 0, 15);
  std::string graphics = renderer.update(*display, 80, 31);
  const std::size_t image = graphics.find("\x1b[1;1H\x1bP0;1q");
  ASSERT_NE(image, std::string::npos);
  // Only the part before the image is searched, because "A" is also a valid sixel data character.
  EXPECT_EQ(graphics.substr(0, image).find('A'), std::string::npos);
  // Before the picture the cells are blanked, in black.
  EXPECT_NE(graphics.rfind("\x1b[38;2;0;0;0;48;2;0;0;0m", image), std::string::npos);

  display->graphics.leaveGraphicsMode();
  std::string back = renderer.update(*display, 80, 31);
  // The clear has to come first; after the text it would wipe the cells just redrawn.
  EXPECT_TRUE(back.starts_with("\x1b[0m\x1b[2J"));
  EXPECT_NE(back.find('A'), std::string::npos);
}

}  // namespace
}  // namespace qx

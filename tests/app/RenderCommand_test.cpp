// The render command: the indexed frames, the GIF, its label and its frame time.

#include "BatchSupport.h"
#include "ScriptRun.h"
#include "screen/GraphicsSurface.h"

namespace qx::test {
namespace {

TEST_F(BatchTest, RenderWritesAHundredIndexedFramesAndAGif) {
  if (screenFont() == nullptr) GTEST_SKIP() << "the screen font is not installed";
  const fs::path data = sampleData();
  const CommandResult result =
      qxrun("render '" + (data / "AFRICA.NET").string() + "' '" + (data / "AFRICA.TRA").string() +
            "' --out frames --gif run.gif --label 'SPRING REGION AFRICA'");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  std::set<std::string> expected;
  for (int k = 1; k <= 100; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "tp%03d.png", k);
    expected.insert(name);
  }
  EXPECT_EQ(filesIn(dir.path() / "frames"), expected);
  for (const char* frame : {"tp001.png", "tp050.png", "tp100.png"}) {
    const PngPicture picture = readPng(dir.path() / "frames" / frame);
    EXPECT_EQ(picture.width, 640);
    EXPECT_EQ(picture.height, 480);
    EXPECT_EQ(picture.bitDepth, 4);  // 16 colours, two pixels a byte
  }
  EXPECT_TRUE(readFile(dir.path() / "run.gif").starts_with("GIF89a"));

  // The frames are the interactive display's time points, pixel for pixel.
  ScriptRun run = runScript("1\nxF{snap tp1}" + std::string(49, ' ') + "{snap tp50}");
  for (const auto& [snap, frame] :
       {std::pair{"tp1", "tp001.png"}, std::pair{"tp50", "tp050.png"}}) {
    const PngPicture shown = readPng(run[snap].png);
    EXPECT_EQ(shown.bitDepth, 8);  // snapshots keep their 8-bit form
    const PngPicture rendered = readPng(dir.path() / "frames" / frame);
    ASSERT_EQ(shown.pixels.size(), rendered.pixels.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
      if (shown.pixels[i] != rendered.pixels[i] && differ++ == 0) {
        ADD_FAILURE() << frame << ": first pixel difference at x=" << i % 640 << ", y=" << i / 640;
      }
    }
    EXPECT_EQ(differ, 0u) << frame;
  }
}

TEST_F(BatchTest, RenderLabelDefaultsToTheNetworkFileName) {
  if (screenFont() == nullptr) GTEST_SKIP() << "the screen font is not installed";
  const CommandResult result = qxrun("render TINY.NET TINY.TRA --out out");
  ASSERT_EQ(result.status, 0) << result.err;
  // The panel's first row, from text column 58: the label in white on black.
  const PngPicture frame = readPng(dir.path() / "out" / "tp001.png");
  GraphicsSurface label(screenFont());
  label.enterGraphicsMode();
  label.setTextColour(15);
  int column = 58;
  for (char c : std::string("TINY.NET              ")) {
    label.paintCell(1, column++, static_cast<std::uint8_t>(c));
  }
  for (int y = 0; y < 16; ++y) {
    for (int x = 57 * 8; x < 79 * 8; ++x) {
      ASSERT_EQ(frame.at(x, y), label.pixel(x, y)) << "x=" << x << ", y=" << y;
    }
  }
}

TEST_F(BatchTest, RenderFrameTimeSetsEveryGifFrameDelay) {
  if (screenFont() == nullptr) GTEST_SKIP() << "the screen font is not installed";
  for (const auto& [option, delayCs] :
       {std::pair{"", 50}, std::pair{" --frame-ms 250", 25}, std::pair{" --frame-ms 15", 2}}) {
    const CommandResult result =
        qxrun(std::string("render TINY.NET TINY.TRA --out out --gif run.gif") + option);
    ASSERT_EQ(result.status, 0) << result.err;
    // Every graphic control extension (21 F9 04, flags, delay low, delay high).
    const std::string gif = readFile(dir.path() / "run.gif");
    int frames = 0;
    for (std::size_t at = gif.find("\x21\xF9\x04"); at != std::string::npos;
         at = gif.find("\x21\xF9\x04", at + 1)) {
      ++frames;
      const int delay =
          static_cast<unsigned char>(gif[at + 4]) | static_cast<unsigned char>(gif[at + 5]) << 8;
      EXPECT_EQ(delay, delayCs) << option;
    }
    EXPECT_EQ(frames, 100) << option;
  }
}

}  // namespace
}  // namespace qx::test

#include "screen/Font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qx {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Glyph rows that differ from glyph to glyph and row to row, so that any shift in the
// reading shows.
std::uint8_t glyphRow(int glyph, int row) {
  return static_cast<std::uint8_t>(glyph * 7 + row * 13 + 1);
}

Bytes glyphData(int count) {
  Bytes out;
  for (int g = 0; g < count; ++g) {
    for (int y = 0; y < 16; ++y) out.push_back(glyphRow(g, y));
  }
  return out;
}

void append(Bytes& out, const Bytes& more) {
  out.insert(out.end(), more.begin(), more.end());
}

void appendLe32(Bytes& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes psf1(std::uint8_t mode, std::uint8_t bytesPerGlyph, int glyphs) {
  Bytes out{0x36, 0x04, mode, bytesPerGlyph};
  append(out, glyphData(glyphs));
  return out;
}

struct Psf2Header {
  std::uint32_t headerBytes = 32, flags = 0, count = 256, bytesPerGlyph = 16, height = 16,
                width = 8;
};

Bytes psf2(const Psf2Header& h, int glyphs, const Bytes& trailer = {}) {
  Bytes out{0x72, 0xb5, 0x4a, 0x86};
  appendLe32(out, 0);  // version
  appendLe32(out, h.headerBytes);
  appendLe32(out, h.flags);
  appendLe32(out, h.count);
  appendLe32(out, h.bytesPerGlyph);
  appendLe32(out, h.height);
  appendLe32(out, h.width);
  // Padding up to the stated header size, bounded for the damaged headers of the tests.
  for (std::uint32_t i = 32; i < h.headerBytes && i < 4096; ++i) out.push_back(0xee);
  append(out, glyphData(glyphs));
  append(out, trailer);
  return out;
}

class FontFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qxfont-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(directory, ignored);
  }

  std::string write(const std::string& name, const Bytes& bytes) {
    std::string path = (directory / name).string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::string writeGzip(const std::string& name, const Bytes& bytes) {
    std::string path = (directory / name).string();
    gzFile file = gzopen(path.c_str(), "wb9");
    EXPECT_NE(file, nullptr);
    EXPECT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())),
              static_cast<int>(bytes.size()));
    gzclose(file);
    return path;
  }

  fs::path directory;
};

void expectTestGlyphs(const Font& font) {
  for (int g = 0; g < 256; ++g) {
    for (int y = 0; y < 16; ++y) {
      ASSERT_EQ(font.glyph(static_cast<std::uint8_t>(g))[y], glyphRow(g, y))
          << "glyph " << g << " row " << y;
    }
  }
}

TEST_F(FontFiles, ReadsPsf1AndPsf2PlainOrCompressed) {
  Psf2Header wideHeader;
  wideHeader.headerBytes = 40;  // a longer header than usual: the glyphs follow it
  Psf2Header withTable;
  withTable.flags = 1;  // a Unicode table follows the 512 glyphs
  withTable.count = 512;
  const std::pair<std::string, std::string> files[] = {
      {"psf1", write("a.psf", psf1(0, 16, 256))},
      {"psf1 with 512 glyphs", write("b.psf", psf1(1, 16, 512))},
      {"psf1 with a Unicode table", write("c.psf", psf1(2, 16, 256))},
      {"psf2", write("d.psf", psf2({}, 256))},
      {"psf2 with a longer header", write("e.psf", psf2(wideHeader, 256))},
      {"psf2 with 512 glyphs and a table", write("f.psf", psf2(withTable, 512, {0x41, 0xff}))},
      {"gzip psf1", writeGzip("g.psf.gz", psf1(0, 16, 256))},
      {"gzip psf2", writeGzip("h.psf.gz", psf2({}, 256))},
  };
  for (const auto& [what, path] : files) {
    SCOPED_TRACE(what);
    Font font = Font::load(path);
    expectTestGlyphs(font);
  }
}

TEST_F(FontFiles, UnusableFilesAreRefusedWithPathAndReason) {
  Psf2Header narrow;
  narrow.width = 9;
  narrow.bytesPerGlyph = 32;
  Psf2Header short14;
  short14.height = 14;
  short14.bytesPerGlyph = 14;
  Psf2Header few;
  few.count = 128;
  Psf2Header tinyHeader;
  tinyHeader.headerBytes = 16;
  Psf2Header hugeHeader;
  hugeHeader.headerBytes = 0xffffffff;
  Psf2Header hugeCount;  // an absurd glyph count must not make the reader allocate for it
  hugeCount.count = 0xffffffff;
  Bytes gzipped;
  {
    std::string path = writeGzip("full.gz", psf2({}, 256));
    std::ifstream in(path, std::ios::binary);
    gzipped.assign(std::istreambuf_iterator<char>(in), {});
  }
  Bytes cutGzip(gzipped.begin(), gzipped.begin() + static_cast<long>(gzipped.size() / 2));

  struct Case {
    std::string what, path, reason;
  };
  const Case cases[] = {
      {"missing", (directory / "none.psf").string(), "cannot open"},
      {"empty", write("empty.psf", {}), "truncated"},
      {"not a font", write("gif.psf", {'G', 'I', 'F', '8', '9', 'a', 0, 0}), "not a PSF font"},
      {"psf2 magic half right", write("half.psf", {0x72, 0xb5, 0x00, 0x00}), "not a PSF font"},
      {"8 x 8 psf1", write("small.psf", psf1(0, 8, 256)), "not 8 x 16"},
      {"9 wide psf2", write("wide.psf", psf2(narrow, 256)), "not 8 x 16"},
      {"14 high psf2", write("short.psf", psf2(short14, 256)), "not 8 x 16"},
      {"128 glyphs", write("few.psf", psf2(few, 128)), "256"},
      {"header too small", write("tiny.psf", psf2(tinyHeader, 256)), "header"},
      {"header absurdly large", write("huge.psf", psf2(hugeHeader, 256)), "header"},
      {"glyph count absurdly large", write("count.psf", psf2(hugeCount, 10)), "truncated"},
      {"psf1 cut short", write("cut1.psf", psf1(0, 16, 100)), "truncated"},
      {"psf2 header cut short", write("cut2.psf", Bytes{0x72, 0xb5, 0x4a, 0x86, 0, 0}),
       "truncated"},
      {"gzip cut short", write("cut.psf.gz", cutGzip), "truncated"},
      {"a directory", directory.string(), "cannot read"},
  };
  for (const Case& c : cases) {
    try {
      Font::load(c.path);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const FontError& error) {
      std::string message = error.what();
      EXPECT_EQ(message.rfind(c.path + ": ", 0), 0u) << c.what << ": " << message;
      EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
    }
  }
}

TEST(Font, SystemFontHasTheCodePageGlyphs) {
  const std::string path = "/usr/share/consolefonts/default8x16.psf.gz";
  if (!fs::exists(path)) GTEST_SKIP() << path << " is not installed";
  Font font = Font::load(path);
  auto blank = [&](std::uint8_t c) {
    for (std::uint8_t row : font.glyph(c)) {
      if (row != 0) return false;
    }
    return true;
  };
  EXPECT_FALSE(blank('A'));
  EXPECT_FALSE(blank(0xc9)) << "the double-line corner of the box characters";
  EXPECT_TRUE(blank(' '));
  for (std::uint8_t row : font.glyph(0xdb)) EXPECT_EQ(row, 0xff) << "the full block";
  // 'A' has its apex in the middle columns and its legs at the sides.
  EXPECT_TRUE(font.pixel('A', 0, 8) && font.pixel('A', 6, 8) && !font.pixel('A', 3, 10));
}

TEST(Font, DefaultPathFollowsTheEnvironment) {
  const char* saved = std::getenv("QXRUN_FONT");
  std::optional<std::string> original = saved ? std::optional<std::string>(saved) : std::nullopt;
  const std::string distribution = "/usr/share/consolefonts/default8x16.psf.gz";

  setenv("QXRUN_FONT", "/tmp/mine.psf", 1);
  EXPECT_EQ(Font::defaultPath(), "/tmp/mine.psf");
  setenv("QXRUN_FONT", "", 1);
  EXPECT_EQ(Font::defaultPath(), distribution);
  unsetenv("QXRUN_FONT");
  EXPECT_EQ(Font::defaultPath(), distribution);

  if (original) setenv("QXRUN_FONT", original->c_str(), 1);
}

}  // namespace
}  // namespace qx

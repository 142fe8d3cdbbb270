// Every output of the batch commands stays what it was: the network JSON, the schedule CSV,
// the check report, the pixels of the PNG frames and the pictures of the GIF as it plays,
// for the bundled regions and for generated ones. tests/fixtures/outputs.txt holds the byte
// count and CRC-32 of each, taken from the program before its loaders and writers were made
// faster. QXRUN_CAPTURE_OUTPUTS=FILE writes the table afresh instead of comparing.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

struct Digest {
  unsigned long long bytes = 0;
  unsigned long crc = crc32(0, nullptr, 0);

  void add(const void* data, std::size_t size) {
    const auto* p = static_cast<const Bytef*>(data);
    bytes += size;
    while (size > 0) {
      const uInt piece = size > (1u << 30) ? (1u << 30) : static_cast<uInt>(size);
      crc = crc32(crc, p, piece);
      p += piece;
      size -= piece;
    }
  }
  void add(const std::string& text) { add(text.data(), text.size()); }
  std::string text() const {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%llu %08lx", bytes, crc);
    return buffer;
  }
};

std::string quoted(const fs::path& path) {
  std::string text = "'";
  text += path.string();
  text += '\'';
  return text;
}

// The pictures that a GIF shows as it plays: after each frame, the whole screen as RGB
// triples, followed by the frame's delay in hundredths of a second (two bytes).
Digest playedGif(const fs::path& path, int& frames) {
  Digest digest;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    ADD_FAILURE() << path << ": cannot open the GIF";
    return digest;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << path << ": cannot read the GIF";
    DGifCloseFile(gif, &error);
    return digest;
  }
  const int width = gif->SWidth, height = gif->SHeight;
  std::vector<GifByteType> canvas(static_cast<std::size_t>(width) * height * 3, 0);
  frames = gif->ImageCount;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    const ColorMapObject* map =
        image.ImageDesc.ColorMap != nullptr ? image.ImageDesc.ColorMap : gif->SColorMap;
    const GifImageDesc& desc = image.ImageDesc;
    EXPECT_TRUE(control.DisposalMode == DISPOSAL_UNSPECIFIED ||
                control.DisposalMode == DISPOSE_DO_NOT)
        << "frame " << i + 1 << " disposal " << control.DisposalMode;
    EXPECT_FALSE(desc.Interlace);
    for (int y = 0; y < desc.Height; ++y) {
      for (int x = 0; x < desc.Width; ++x) {
        const int index = image.RasterBits[static_cast<std::size_t>(y) * desc.Width + x];
        if (index == control.TransparentColor) continue;
        const int cx = desc.Left + x, cy = desc.Top + y;
        if (cx >= width || cy >= height || map == nullptr || index >= map->ColorCount) {
          ADD_FAILURE() << "frame " << i + 1 << ": pixel outside the screen or the colour map";
          continue;
        }
        GifByteType* rgb = &canvas[(static_cast<std::size_t>(cy) * width + cx) * 3];
        rgb[0] = map->Colors[index].Red;
        rgb[1] = map->Colors[index].Green;
        rgb[2] = map->Colors[index].Blue;
      }
    }
    digest.add(canvas.data(), canvas.size());
    const unsigned char delay[2] = {static_cast<unsigned char>(control.DelayTime & 0xff),
                                    static_cast<unsigned char>(control.DelayTime >> 8)};
    digest.add(delay, 2);
  }
  DGifCloseFile(gif, &error);
  return digest;
}

struct Region {
  std::string name;
  std::string generatorOptions;  // empty: a bundled region
  bool render;
};

const std::vector<Region> regions = {
    {"AFRICA", "", true},
    {"ASIA", "", true},
    {"GENA", "--seed 1 --links 150 --trucks 13", true},
    {"GENB", "--seed 2 --links 400 --nodes 120 --trucks 60", true},
    {"GENC", "--seed 3 --links 5000 --trucks 400", false},
};

std::map<std::string, std::string> expectedOutputs() {
  std::map<std::string, std::string> table;
  std::ifstream in(sourceDirectory() / "tests" / "fixtures" / "outputs.txt");
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string key, bytes, crc;
    if (fields >> key >> bytes >> crc) table[key] = bytes + " " + crc;
  }
  return table;
}

TEST(OutputIdentity, EveryOutputIsAsBefore) {
  TempDirectory dir;
  std::map<std::string, std::string> actual;
  const bool haveFont = screenFont() != nullptr;
  for (const Region& region : regions) {
    // The files are named relative to the directory the commands run in, as the reports
    // name them.
    const fs::path net = region.name + ".NET", tra = region.name + ".TRA";
    if (region.generatorOptions.empty()) {
      fs::copy_file(sampleData() / net, dir.path() / net);
      fs::copy_file(sampleData() / tra, dir.path() / tra);
    } else {
      const std::string command = std::string("'" QXRUN_GENREGION "' ") + region.generatorOptions +
                                  " --name " + region.name + " --out " + quoted(dir.path());
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const std::string files = quoted(net) + " " + quoted(tra);

    auto record = [&](const std::string& what, const Digest& digest) {
      actual[region.name + "." + what] = digest.text();
    };
    // Standard output, then the exit status and standard error.
    auto output = [&](const std::string& what, const std::string& arguments) {
      const CommandResult result = runQxrun(arguments, dir.path());
      Digest digest;
      digest.add(result.out);
      digest.add(std::to_string(result.status) + "\n" + result.err);
      record(what, digest);
    };
    output("network", "network " + quoted(net));
    output("schedule", "schedule " + files);
    output("check", "check " + files);
    output("stats", "stats " + files + " --format json");

    if (!region.render || !haveFont) continue;
    const fs::path frames = dir.path() / (region.name + "-frames");
    const fs::path gif = dir.path() / (region.name + ".gif");
    const CommandResult rendered =
        runQxrun("render " + files + " --out " + quoted(frames) + " --gif " + quoted(gif) +
                     " --label '" + region.name + " REGION'",
                 dir.path());
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    Digest pixels;
    for (int k = 1; k <= 100; ++k) {
      char name[16];
      std::snprintf(name, sizeof name, "tp%03d.png", k);
      const PngPicture picture = readPng(frames / name);
      ASSERT_EQ(picture.width, 640) << name;
      ASSERT_EQ(picture.height, 480) << name;
      pixels.add(picture.pixels.data(), picture.pixels.size());
    }
    record("png-pixels", pixels);
    int gifFrames = 0;
    record("gif-played", playedGif(gif, gifFrames));
    EXPECT_EQ(gifFrames, 100) << region.name;
  }

  if (const char* capture = std::getenv("QXRUN_CAPTURE_OUTPUTS")) {
    std::ofstream out(capture);
    for (const auto& [key, value] : actual) out << key << " " << value << "\n";
    GTEST_SKIP() << "captured " << actual.size() << " outputs in " << capture;
  }
  const std::map<std::string, std::string> expected = expectedOutputs();
  ASSERT_FALSE(expected.empty()) << "tests/fixtures/outputs.txt is missing";
  for (const auto& [key, value] : actual) {
    auto found = expected.find(key);
    ASSERT_NE(found, expected.end()) << key << " is not in tests/fixtures/outputs.txt";
    EXPECT_EQ(value, found->second) << key << " (bytes and CRC-32) differs from before";
  }
  if (haveFont) {
    EXPECT_EQ(actual.size(), expected.size());
  }
}

}  // namespace
}  // namespace qx::test

// What tests of every floor from the screen up share: the source and sample directories,
// running the built program, reading files and PNG snapshots back, and the screen font.

#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "screen/Font.h"
#include "screen/GraphicsSurface.h"

namespace qx::test {

std::filesystem::path sourceDirectory();
// The bundled sample regions.
std::filesystem::path sampleData();

// Runs the qxrun binary with `arguments` (shell-quoted by the caller) in `directory`;
// gives the exit status, standard output and standard error.
struct CommandResult {
  int status = -1;
  std::string out, err;
};
CommandResult runQxrun(const std::string& arguments,
                       const std::filesystem::path& directory = sourceDirectory());

std::string readFile(const std::filesystem::path& path);

// The picture of a PNG snapshot as colour numbers (8-bit indexed), width and height.
struct PngPicture {
  int width = 0, height = 0;
  int bitDepth = 0;  // 8, or 4 for two pixels a byte (pixels holds a byte a pixel either way)
  std::vector<unsigned char> pixels;
  unsigned char at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};
PngPicture readPng(const std::filesystem::path& path);

// Whether the tests run under AddressSanitizer, whose memory and address space are no
// measure of the program's own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif
#else
inline constexpr bool sanitized = false;
#endif

}  // namespace qx::test

namespace qx::test {

// The screen font the program uses, or nullptr where it is not installed.
const Font* screenFont();
// The screen font, or an empty font where it is not installed: what scripted runs draw with.
const Font& testFont();

}  // namespace qx::test

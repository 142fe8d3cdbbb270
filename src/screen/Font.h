#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qx {

// A font file that cannot be used: missing, unreadable, not PSF, or not 8 x 16 with at
// least 256 glyphs.
class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The 8 x 16 screen font: 256 glyphs in code page 437 order, one byte per pixel row, the
// high bit the leftmost pixel.
class Font {
 public:
  static constexpr int glyphWidth = 8;
  static constexpr int glyphHeight = 16;
  using Glyph = std::array<std::uint8_t, glyphHeight>;

  Font() = default;  // every glyph blank
  explicit Font(const std::array<Glyph, 256>& glyphs) : glyphs_(glyphs) {}

  // Reads a PSF 1 or PSF 2 font, gzip-compressed or not. Throws FontError.
  static Font load(const std::string& path);

  // The font file used when none is named: $QXRUN_FONT, else the distribution's console
  // font default8x16.psf.gz.
  static std::string defaultPath();

  // The screen font: the file of `--font` when `named` is not empty, else defaultPath().
  // A FontError then says where the name came from (the option, QXRUN_FONT or the
  // distribution's default) and how to mend it.
  static Font loadScreenFont(const std::string& named);

  const Glyph& glyph(std::uint8_t character) const { return glyphs_[character]; }
  bool pixel(std::uint8_t character, int x, int y) const {
    return (glyphs_[character][y] >> (7 - x)) & 1;
  }

 private:
  std::array<Glyph, 256> glyphs_{};
};

}  // namespace qx

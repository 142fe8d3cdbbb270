// The PSF font loader on any bytes, plain or gzip-compressed.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "screen/Font.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = qx::fuzz::writeScratchFile("font.psf", qx::fuzz::asText(data, size));
  try {
    const qx::Font font = qx::Font::load(path);
    for (int c = 0; c < 256; ++c) font.pixel(static_cast<std::uint8_t>(c), 7, 15);
  } catch (const qx::FontError&) {
  }
  return 0;
}

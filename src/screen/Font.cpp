#include "screen/Font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/KernelFiles.h"

namespace qx {

namespace {

constexpr int glyphCount = 256;
constexpr std::uint32_t glyphBytes = Font::glyphHeight;  // 8 pixels wide: one byte a row

// PSF 2 puts the glyphs after a header of its own stated size. Real fonts use 32 bytes; a
// larger value is accepted up to this bound so that a damaged header cannot make us skip
// through gigabytes.
constexpr std::uint32_t maxPsf2HeaderBytes = 65536;

// A gzip-compressed or plain file (zlib reads both), closed on every way out.
class FontFile {
 public:
  explicit FontFile(const std::string& path) : path_(path) {
    // Opened without waiting and then looked at: only a regular file is read, so that a
    // pipe or a device named as the font cannot hold the program up.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) fail(std::string("cannot open: ") + std::strerror(errno));
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || isKernelFile(descriptor)) {
      const bool directory = S_ISDIR(status.st_mode);
      ::close(descriptor);
      fail(directory ? "cannot read: it is a directory" : "cannot open: not a regular file");
    }
    errno = 0;
    file_ = gzdopen(descriptor, "rb");
    if (file_ == nullptr) {
      ::close(descriptor);
      fail(std::string("cannot open: ") +
           (errno != 0 ? std::strerror(errno) : "not enough memory"));
    }
  }
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;
  ~FontFile() { gzclose(file_); }

  // Reads exactly `count` bytes, or fails naming the font file truncated or unreadable.
  void read(void* buffer, std::uint32_t count) {
    int got = gzread(file_, buffer, count);
    if (got < 0) {
      int code = 0;
      const char* message = gzerror(file_, &code);
      if (code == Z_BUF_ERROR) fail("the font file is truncated");  // a cut-off gzip stream
      if (code == Z_ERRNO && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        fail("cannot read: the file gives no bytes");
      }
      fail(std::string("cannot read: ") + (code == Z_ERRNO      ? std::strerror(errno)
                                           : message != nullptr ? message
                                                                : "error"));
    }
    if (static_cast<std::uint32_t>(got) != count) fail("the font file is truncated");
  }

  void skip(std::uint32_t count) {
    std::uint8_t buffer[512];
    while (count > 0) {
      std::uint32_t part = count < sizeof buffer ? count : sizeof buffer;
      read(buffer, part);
      count -= part;
    }
  }

  [[noreturn]] void fail(const std::string& reason) const {
    throw FontError(path_ + ": " + reason);
  }

 private:
  std::string path_;
  gzFile file_ = nullptr;
};

std::uint32_t littleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

Font Font::load(const std::string& path) {
  FontFile file(path);
  std::uint8_t magic[4];
  file.read(magic, 2);

  if (magic[0] == 0x36 && magic[1] == 0x04) {
    // PSF 1: mode byte (bit 0: 512 glyphs instead of 256), bytes per glyph; always 8 wide.
    std::uint8_t header[2];
    file.read(header, 2);
    if (header[1] != glyphBytes) {
      file.fail("the font is 8 x " + std::to_string(header[1]) + ", not 8 x 16");
    }
  } else if (magic[0] == 0x72 && magic[1] == 0xb5) {
    file.read(magic + 2, 2);
    if (magic[2] != 0x4a || magic[3] != 0x86) file.fail("not a PSF font");
    // PSF 2: version, header size, flags, glyph count, bytes per glyph, height, width.
    std::uint8_t header[28];
    file.read(header, sizeof header);
    std::uint32_t headerBytes = littleEndian32(header + 4);
    std::uint32_t count = littleEndian32(header + 12);
    std::uint32_t bytesPerGlyph = littleEndian32(header + 16);
    std::uint32_t height = littleEndian32(header + 20);
    std::uint32_t width = littleEndian32(header + 24);
    if (headerBytes < 32 || headerBytes > maxPsf2HeaderBytes) {
      file.fail("damaged PSF 2 header (header size " + std::to_string(headerBytes) + ")");
    }
    if (width != Font::glyphWidth || height != Font::glyphHeight || bytesPerGlyph != glyphBytes) {
      file.fail("the font is " + std::to_string(width) + " x " + std::to_string(height) +
                ", not 8 x 16");
    }
    if (count < glyphCount) {
      file.fail("the font has " + std::to_string(count) + " glyphs, not at least 256");
    }
    file.skip(headerBytes - 32);
  } else {
    file.fail("not a PSF font");
  }

  // Only the first 256 glyphs are used; they are in code page 437 order.
  std::array<Glyph, glyphCount> glyphs;
  static_assert(sizeof glyphs == std::size_t{glyphCount} * glyphBytes,
                "glyphs are read as one block");
  file.read(glyphs.data(), glyphCount * glyphBytes);
  return Font(glyphs);
}

std::string Font::defaultPath() {
  const char* named = std::getenv("QXRUN_FONT");
  if (named != nullptr && *named != '\0') return named;
  return "/usr/share/consolefonts/default8x16.psf.gz";
}

Font Font::loadScreenFont(const std::string& named) {
  if (!named.empty()) return load(named);
  const char* fromEnvironment = std::getenv("QXRUN_FONT");
  try {
    return load(defaultPath());
  } catch (const FontError& error) {
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
      throw FontError(std::string("the font that QXRUN_FONT names: ") + error.what());
    }
    throw FontError(std::string("the screen font: ") + error.what() +
                    " (install the Debian package console-data, or name a PSF font with "
                    "--font FILE or QXRUN_FONT)");
  }
}

}  // namespace qx

#include "import/OsmScan.h"

#include <bzlib.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/Failure.h"
#include "files/OutputFile.h"

namespace qx {

void OsmXmlScanner::fail(const std::string& reason) const {
  throw Failure(FailureKind::badData, "not valid OpenStreetMap data: " + reason, file_, startLine_,
                startColumn_);
}

void OsmXmlScanner::openElement() {
  if (++depth_ > deepestNesting) {
    fail("elements nested deeper than " + std::to_string(deepestNesting) +
         " levels (OpenStreetMap data nests four)");
  }
}

void OsmXmlScanner::feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (c == '\n') {
      ++line_;
      column_ = 0;
    } else {
      ++column_;
    }
    switch (state_) {
      case State::text:
        if (c == '<') {
          state_ = State::markup;
          startLine_ = line_;
          startColumn_ = column_;
          markupBytes_ = 1;
          head_.clear();
          closing_ = false;
          last_ = beforeLast_ = 0;
        }
        continue;
      case State::value:
        if (++markupBytes_ > longestMarkup) fail("an XML element of more than 64 KiB");
        if (c == quote_) {
          state_ = State::markup;
        } else if (entityBytes_ >= 0) {
          // An entity reference is one character: it ends at ';' (or is no reference).
          if (c == ';' || ++entityBytes_ > 12) entityBytes_ = -1;
        } else if (c == '&' || (static_cast<unsigned char>(c) & 0xC0) != 0x80) {
          if (c == '&') entityBytes_ = 0;
          if (++valueCharacters_ > longestValue) {
            fail(
                "a value of more than 255 characters (OpenStreetMap's keys, values and names "
                "hold at most 255)");
          }
        }
        continue;
      case State::comment:
      case State::special: {
        if (++markupBytes_ > longestMarkup) {
          fail(state_ == State::comment ? "an XML comment of more than 64 KiB"
                                        : "an XML section of more than 64 KiB");
        }
        // A comment ends at "-->", a processing instruction at "?>", a CDATA section at
        // "]]>".
        const bool ends = c == '>' && (state_ == State::comment ? beforeLast_ == '-' && last_ == '-'
                                       : head_[0] == '?'        ? last_ == '?'
                                                         : beforeLast_ == ']' && last_ == ']');
        beforeLast_ = last_;
        last_ = c;
        if (ends) state_ = State::text;
        continue;
      }
      case State::markup:
        break;
    }
    if (++markupBytes_ > longestMarkup) fail("an XML element of more than 64 KiB");
    if (head_.size() < 8) {
      head_.push_back(c);
      if (head_ == "!--" || head_ == "?") {
        state_ = State::comment;
        if (head_ == "?") state_ = State::special;
        last_ = beforeLast_ = 0;
        continue;
      }
      if (head_ == "![CDATA[") {
        state_ = State::special;
        last_ = beforeLast_ = 0;
        continue;
      }
      if (head_ == "/") closing_ = true;
    }
    if (c == '"' || c == '\'') {
      state_ = State::value;
      quote_ = c;
      valueCharacters_ = 0;
      entityBytes_ = -1;
      startLine_ = line_;
      startColumn_ = column_;
    } else if (c == '>') {
      state_ = State::text;
      if (closing_) {
        if (depth_ > 0) --depth_;
      } else if (head_[0] != '!' && last_ != '/') {
        openElement();
      }
    } else if (c == '<') {
      // Not well-formed; the parser says so. Counted from here on as a new element.
      markupBytes_ = 1;
      head_.clear();
      closing_ = false;
      startLine_ = line_;
      startColumn_ = column_;
    }
    beforeLast_ = last_;
    last_ = c;
  }
}

namespace {

constexpr std::size_t blockBytes = std::size_t{64} * 1024;

// Reads the file's bytes in blocks from its start; an empty view at its end.
class RawBlocks {
 public:
  RawBlocks(const RegularFile& input, const std::string& file) : input_(input), file_(file) {}
  std::string_view next() {
    for (;;) {
      const ssize_t got = ::pread(input_.descriptor(), buffer_.data(), buffer_.size(), at_);
      if (got >= 0) {
        at_ += got;
        return {buffer_.data(), static_cast<std::size_t>(got)};
      }
      if (errno != EINTR) {
        throw Failure(FailureKind::open, "file cannot be read: " + systemReason(errno), file_);
      }
    }
  }
  bool startsWith(std::string_view magic) {
    std::string start(magic.size(), '\0');
    const ssize_t got = ::pread(input_.descriptor(), start.data(), start.size(), 0);
    return got == static_cast<ssize_t>(magic.size()) && start == magic;
  }

 private:
  const RegularFile& input_;
  const std::string& file_;
  std::vector<char> buffer_ = std::vector<char>(blockBytes);
  off_t at_ = 0;
};

Failure unpackFailure(const std::string& file, const std::string& what) {
  return Failure(FailureKind::badData, "not valid OpenStreetMap data: " + what, file);
}

// gzip members one after another, as zlib's reading of a .gz file takes them.
void scanGzip(RawBlocks& raw, OsmXmlScanner& scanner, const std::string& file) {
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 16) != Z_OK) throw unpackFailure(file, "cannot unpack gzip");
  std::vector<unsigned char> out(blockBytes);
  std::string_view in = raw.next();
  try {
    for (;;) {
      if (stream.avail_in == 0) {
        if (in.empty()) in = raw.next();
        if (in.empty()) break;  // a member cut short is the parser's to tell
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = static_cast<uInt>(in.size());
        in = {};
      }
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      const int result = inflate(&stream, Z_NO_FLUSH);
      scanner.feed({reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out});
      if (result == Z_STREAM_END) {
        // Another member follows, or what follows is not read at all.
        if (stream.avail_in == 0) in = raw.next();
        const unsigned char next = stream.avail_in > 0 ? *stream.next_in
                                   : in.empty()        ? 0
                                                       : static_cast<unsigned char>(in[0]);
        if (next != 0x1f) break;
        inflateReset(&stream);
      } else if (result != Z_OK && result != Z_BUF_ERROR) {
        throw unpackFailure(file, std::string("gzip data: ") + (stream.msg ? stream.msg : "bad"));
      }
    }
  } catch (...) {
    inflateEnd(&stream);
    throw;
  }
  inflateEnd(&stream);
}

// bzip2 streams one after another, as libosmium reads them.
void scanBzip2(RawBlocks& raw, OsmXmlScanner& scanner, const std::string& file) {
  bz_stream stream{};
  if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
    throw unpackFailure(file, "cannot unpack bzip2");
  std::vector<char> out(blockBytes);
  std::string_view in;
  try {
    for (;;) {
      if (stream.avail_in == 0) {
        in = raw.next();
        if (in.empty()) break;
        stream.next_in = const_cast<char*>(in.data());
        stream.avail_in = static_cast<unsigned>(in.size());
      }
      stream.next_out = out.data();
      stream.avail_out = static_cast<unsigned>(out.size());
      const int result = BZ2_bzDecompress(&stream);
      scanner.feed({out.data(), out.size() - stream.avail_out});
      if (result == BZ_STREAM_END) {
        if (stream.avail_in == 0) {
          in = raw.next();
          if (in.empty()) break;
          stream.next_in = const_cast<char*>(in.data());
          stream.avail_in = static_cast<unsigned>(in.size());
        }
        BZ2_bzDecompressEnd(&stream);
        char* next = stream.next_in;
        const unsigned left = stream.avail_in;
        stream = bz_stream{};
        if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK) {
          throw unpackFailure(file, "cannot unpack bzip2");
        }
        stream.next_in = next;
        stream.avail_in = left;
      } else if (result != BZ_OK) {
        throw unpackFailure(file, "bzip2 data cannot be unpacked");
      }
    }
  } catch (...) {
    BZ2_bzDecompressEnd(&stream);
    throw;
  }
  BZ2_bzDecompressEnd(&stream);
}

}  // namespace

void scanOsmXml(const RegularFile& input, const std::string& file, OsmPacking packing) {
  OsmXmlScanner scanner(file);
  RawBlocks raw(input, file);
  if (packing == OsmPacking::gzip && raw.startsWith("\x1f\x8b")) {
    scanGzip(raw, scanner, file);
  } else if (packing == OsmPacking::bzip2) {
    scanBzip2(raw, scanner, file);
  } else {  // plain XML (zlib reads a .gz file that is no gzip as it stands)
    for (std::string_view block = raw.next(); !block.empty(); block = raw.next()) {
      scanner.feed(block);
    }
  }
}

namespace {

// A protocol buffer's varint at `at` within `end`; nullopt when it runs past the end.
std::optional<std::uint64_t> varint(const unsigned char*& at, const unsigned char* end) {
  std::uint64_t value = 0;
  for (int shift = 0; shift < 64 && at < end; shift += 7) {
    const unsigned char byte = *at++;
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return value;
  }
  return std::nullopt;
}

}  // namespace

void scanOsmPbf(const RegularFile& input, const std::string& file) {
  constexpr std::uint64_t longestHeader = std::uint64_t{64} * 1024,
                          largestBlob = std::uint64_t{32} * 1024 * 1024;
  auto fail = [&](std::uint64_t block, const std::string& why) {
    throw Failure(FailureKind::badData,
                  "not valid OpenStreetMap data: PBF block " + std::to_string(block) + " " + why,
                  file);
  };
  std::vector<unsigned char> header;
  std::uint64_t at = 0;
  for (std::uint64_t block = 1; at < input.size(); ++block) {
    unsigned char length[4];
    if (::pread(input.descriptor(), length, 4, static_cast<off_t>(at)) != 4) {
      fail(block, "is cut short");
    }
    const std::uint64_t headerBytes = std::uint64_t{length[0]} << 24 |
                                      std::uint64_t{length[1]} << 16 |
                                      std::uint64_t{length[2]} << 8 | length[3];
    if (headerBytes == 0 || headerBytes > longestHeader) fail(block, "has no header of its size");
    header.resize(headerBytes);
    if (::pread(input.descriptor(), header.data(), headerBytes, static_cast<off_t>(at + 4)) !=
        static_cast<ssize_t>(headerBytes)) {
      fail(block, "is cut short");
    }
    std::string type;
    std::uint64_t dataBytes = 0;
    const unsigned char* p = header.data();
    const unsigned char* end = p + header.size();
    while (p < end) {
      const auto key = varint(p, end);
      if (!key) fail(block, "has a broken header");
      const auto wire = *key & 7;
      const auto field = *key >> 3;
      if (wire == 0) {
        const auto value = varint(p, end);
        if (!value) fail(block, "has a broken header");
        if (field == 3) dataBytes = *value;
      } else if (wire == 2) {
        const auto size = varint(p, end);
        if (!size || *size > static_cast<std::uint64_t>(end - p))
          fail(block, "has a broken header");
        if (field == 1) type.assign(reinterpret_cast<const char*>(p), *size);
        p += *size;
      } else if (wire == 1 || wire == 5) {
        const std::uint64_t size = wire == 1 ? 8 : 4;
        if (size > static_cast<std::uint64_t>(end - p)) fail(block, "has a broken header");
        p += size;
      } else {
        fail(block, "has a broken header");
      }
    }
    const char* wanted = block == 1 ? "OSMHeader" : "OSMData";
    if (type != wanted) fail(block, std::string("is not of the type ") + wanted);
    if (dataBytes == 0 || dataBytes > largestBlob) fail(block, "holds no data of its size");
    at += 4 + headerBytes + dataBytes;
    if (at > input.size()) fail(block, "is cut short");
  }
}

}  // namespace qx

// The item reader's ways of reading on any bytes: read item by item, with plain numbers read
// ahead in runs, and in small blocks on other cores, the file must give the same items,
// places, findings and failures. The first byte says which items are asked for as numbers
// and which as texts (its bits in turn, 1 a text), as in item_reader; the second the size of
// the other cores' blocks; the rest is the file.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "ReadingWays.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned bits = data[0] | 0x100u;  // never all numbers or all texts by accident
  std::string kinds;
  for (unsigned item = 0; item < 9; ++item) kinds += (bits >> item) & 1 ? 'T' : 'N';
  const std::size_t blockSize = 256 + 64 * std::size_t{data[1]};
  qx::fuzz::writeScratchFile("ITEMS.DAT", qx::fuzz::asText(data + 2, size - 2));
  const qx::DataDirectory directory(qx::fuzz::scratchDirectory());
  // Each item takes a byte at least: asking for more than the bytes reaches the end.
  const std::size_t most = size + 1;
  const auto reference =
      qx::test::readingTrace(directory, "items.dat", qx::test::itemByItem(), kinds, most);
  if (qx::test::readingTrace(directory, "items.dat", qx::test::plainRunsAhead(), kinds, most) !=
      reference) {
    __builtin_trap();
  }
  if (qx::test::readingTrace(directory, "items.dat", qx::test::blocksOnOtherCores(blockSize), kinds,
                             most) != reference) {
    __builtin_trap();
  }
  return 0;
}

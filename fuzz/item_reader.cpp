// The item reader on any bytes: the first byte says which items are asked for as numbers and
// which as texts (its bits in turn, 1 a text); the rest is the file.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "files/ItemReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned kinds = data[0] | 0x100u;  // never all numbers or all texts by accident
  qx::fuzz::writeScratchFile("ITEMS.DAT", qx::fuzz::asText(data + 1, size - 1));
  qx::ItemReader reader{qx::DataDirectory(qx::fuzz::scratchDirectory())};
  try {
    reader.openForReading("items.dat");
    for (unsigned item = 0;; ++item) {
      if ((kinds >> (item % 9)) & 1) {
        if (reader.readText().size() > qx::ItemReader::maxItemLength) __builtin_trap();
      } else {
        reader.readNumber();
      }
    }
  } catch (const qx::Failure&) {
  }
  if (reader.isOpen()) __builtin_trap();  // every failure closes the file
  return 0;
}

// The terminal key decoder on any bytes, fed in pieces whose lengths the first byte sets,
// with a flush (the Escape timeout) after each piece when its top bit is set.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "terminal/KeyDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = (data[0] & 0x3f) + 1;
  const bool flushEach = (data[0] & 0x80) != 0;
  qx::KeyDecoder decoder({{"\x1b[99~", std::string(1, '\0') + '\x44'}});
  std::vector<qx::KeyEvent> events;
  std::string_view rest = qx::fuzz::asText(data + 1, size - 1);
  while (!rest.empty()) {
    const std::size_t take = rest.size() < piece ? rest.size() : piece;
    decoder.feed(rest.substr(0, take), events);
    rest.remove_prefix(take);
    if (flushEach) decoder.flush(events);
  }
  decoder.flush(events);
  if (decoder.pending()) __builtin_trap();
  for (const qx::KeyEvent& event : events) {
    if (event.type == qx::KeyEvent::Type::key && (event.text.empty() || event.text.size() > 2)) {
      __builtin_trap();
    }
  }
  return 0;
}

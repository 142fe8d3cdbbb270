#include "terminal/TerminalMouse.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

namespace qx {
namespace {

constexpr std::size_t longestReport = 32;  // "ESC [ < 2147483647 ; ..." is far shorter

// The report "b;x;y" with its final M (pressed or moved) or m (released).
std::optional<CellMouse> reportOf(std::string_view parameters, char final) {
  long numbers[3] = {0, 0, 0};
  int count = 0;
  bool digits = false;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      if (count >= 3) return std::nullopt;
      numbers[count] = std::min(numbers[count] * 10 + (c - '0'), 100000L);
      digits = true;
    } else if (c == ';' && digits && count < 2) {
      ++count;
      digits = false;
    } else {
      return std::nullopt;
    }
  }
  if (count != 2 || !digits) return std::nullopt;
  const long code = numbers[0];
  CellMouse mouse;
  mouse.column = static_cast<int>(std::max(numbers[1], 1L));
  mouse.row = static_cast<int>(std::max(numbers[2], 1L));
  const long button = code & 3;
  if (code & 64) {  // the wheel: 64 up, 65 down; its releases are not reported
    if (button > 1) return std::nullopt;
    mouse.kind = CellMouse::Kind::wheel;
    mouse.wheel = button == 0 ? 1 : -1;
    return mouse;
  }
  mouse.button = button == 3 ? 0 : static_cast<int>(button) + 1;
  if (code & 32) {
    mouse.kind = CellMouse::Kind::move;
  } else {
    mouse.kind = final == 'M' ? CellMouse::Kind::press : CellMouse::Kind::release;
    if (mouse.button == 0) return std::nullopt;
  }
  return mouse;
}

}  // namespace

std::vector<TerminalInput> takeMouseReports(std::string& bytes) {
  std::vector<TerminalInput> out;
  std::string keys;
  auto flushKeys = [&] {
    if (!keys.empty()) out.push_back(TerminalInput{std::move(keys), false, {}});
    keys.clear();
  };
  std::size_t i = 0;
  while (i < bytes.size()) {
    const bool start = bytes.compare(i, 3, "\x1b[<") == 0;
    if (!start) {
      keys += bytes[i++];
      continue;
    }
    // The rest of the sequence as any control sequence: parameter bytes, then a final one.
    std::size_t end = i + 3;
    while (end < bytes.size() && end - i < longestReport && bytes[end] >= 0x30 &&
           bytes[end] <= 0x3f) {
      ++end;
    }
    if (end >= bytes.size() && end - i < longestReport) break;  // unfinished
    const char final = end < bytes.size() ? bytes[end] : '\0';
    std::optional<CellMouse> mouse;
    if (final == 'M' || final == 'm') {
      mouse = reportOf(std::string_view(bytes).substr(i + 3, end - i - 3), final);
    }
    if (mouse) {
      flushKeys();
      out.push_back(TerminalInput{{}, true, *mouse});
    }
    // A malformed report is dropped whole, as the key decoder drops unknown sequences.
    i = final >= 0x40 && final <= 0x7e ? end + 1 : end;
  }
  flushKeys();
  bytes.erase(0, i);
  return out;
}

}  // namespace qx

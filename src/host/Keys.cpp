/*
 * Keeps one table of the named keys, from which the key texts and the script names are both looked
 * up. The table is indexed directly by the value of `Key`, so its order must follow the enum,
 * which is checked at compile time.
 */
#include "host/Keys.h"

#include <array>

namespace qx {
namespace {

// F11 and F12 came later than the other keys: scripts do not name them.
constexpr std::array<NamedKey, 27> table{{
    {Key::enter, "Enter", 13, 0, true},
    {Key::escape, "Esc", 27, 0, true},
    {Key::backspace, "Backspace", 8, 0, true},
    {Key::tab, "Tab", 9, 0, true},
    {Key::backTab, "BackTab", 0, 15, true},
    {Key::up, "Up", 0, 72, true},
    {Key::down, "Down", 0, 80, true},
    {Key::left, "Left", 0, 75, true},
    {Key::right, "Right", 0, 77, true},
    {Key::home, "Home", 0, 71, true},
    {Key::end, "End", 0, 79, true},
    {Key::pageUp, "PgUp", 0, 73, true},
    {Key::pageDown, "PgDn", 0, 81, true},
    {Key::insert, "Ins", 0, 82, true},
    {Key::del, "Del", 0, 83, true},
    {Key::f1, "F1", 0, 59, true},
    {Key::f2, "F2", 0, 60, true},
    {Key::f3, "F3", 0, 61, true},
    {Key::f4, "F4", 0, 62, true},
    {Key::f5, "F5", 0, 63, true},
    {Key::f6, "F6", 0, 64, true},
    {Key::f7, "F7", 0, 65, true},
    {Key::f8, "F8", 0, 66, true},
    {Key::f9, "F9", 0, 67, true},
    {Key::f10, "F10", 0, 68, true},
    {Key::f11, "F11", 0, static_cast<char>(133), false},
    {Key::f12, "F12", 0, static_cast<char>(134), false},
}};

constexpr bool inKeyOrder() {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (static_cast<std::size_t>(table[i].key) != i) return false;
  }
  return true;
}
static_assert(inKeyOrder(), "the key table lists the keys in the order of Key");

}  // namespace

std::span<const NamedKey> namedKeys() {
  return table;
}

// Enter gives the single character 13. Up starts as two zero characters and the second becomes 72,
// so callers must go by the string's length, not stop at a zero.
std::string keyText(Key key) {
  const NamedKey& entry = table[static_cast<std::size_t>(key)];
  std::string text(entry.character != 0 ? 1 : 2, entry.character);
  if (entry.character == 0) text[1] = entry.scan;
  return text;
}

// Relies on f1 to f12 being consecutive in `Key`: 12 gives f1 + 11, which is f12. The range is not
// checked here.
Key functionKey(int number) {
  return static_cast<Key>(static_cast<int>(Key::f1) + number - 1);
}

// The match is exact, case included; F11 and F12 are in the table but give nothing.
std::optional<std::string> keyTextOfScriptName(std::string_view name) {
  for (const NamedKey& entry : table) {
    if (entry.scripted && entry.name == name) return keyText(entry.key);
  }
  return std::nullopt;
}

}  // namespace qx

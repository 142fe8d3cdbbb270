#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qx {

// The keys that have a name: the control keys that type a character, and the keys that type
// none, whose key text is code 0 followed by the key's scan code. Every host turns its own
// key events into these texts, and key scripts name them in braces.
enum class Key {
  enter,
  escape,
  backspace,
  tab,
  backTab,  // Shift+Tab
  up,
  down,
  left,
  right,
  home,
  end,
  pageUp,
  pageDown,
  insert,
  del,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
};

struct NamedKey {
  Key key;
  std::string_view name;  // as a key script writes it between braces
  char character;         // the character the key types, or 0
  char scan;              // the scan code of a key that types no character
  bool scripted;          // whether key scripts know the name
};

// Every named key, in the order of `Key`.
std::span<const NamedKey> namedKeys();

// The key text of `key`: its character, or code 0 and its scan code.
std::string keyText(Key key);

// Function key `number` (1 to 12).
Key functionKey(int number);

// The key text of a key script's brace name ("Enter", "F3", "BackTab", ...), or nothing when
// key scripts do not know the name.
std::optional<std::string> keyTextOfScriptName(std::string_view name);

}  // namespace qx

#pragma once

#include <SDL_keycode.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// What one key press in the window means: a key text for the program, the break key, or
// one of the window's own commands, which the program never sees.
struct WindowKeyAction {
  enum class Type { none, key, brk, toggleFullscreen, saveScreen };
  Type type = Type::none;
  std::string text;

  bool operator==(const WindowKeyAction&) const = default;
};

// The action of a key going down. Keys that type a character give none here: their key
// text comes from the text input that follows (see keyTextsOfTextInput), so that it has the
// layout's character and the case as typed. Keys without a character give code 0 and the
// key's scan code; Enter, Backspace, Tab and Escape give their control characters.
WindowKeyAction keyActionOfKeyDown(SDL_Keycode key, std::uint16_t modifiers);

// The key texts of a text input (UTF-8): one per character that code page 437 has, in
// order. Other characters, control characters and malformed bytes give nothing.
std::vector<std::string> keyTextsOfTextInput(std::string_view utf8);

}  // namespace qx

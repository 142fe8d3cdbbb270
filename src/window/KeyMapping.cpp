#include "window/KeyMapping.h"

#include <SDL_keyboard.h>

#include <optional>

#include "screen/CodePage437.h"

namespace qx {
namespace {

WindowKeyAction keyText(std::string text) {
  return {WindowKeyAction::Type::key, std::move(text)};
}

// The two-character key text of a key without a character.
WindowKeyAction scanCode(unsigned char code) {
  return keyText(std::string{'\0', static_cast<char>(code)});
}

// The keypad's keys move the cursor while Num Lock is off; with it on they type digits,
// which arrive as text input.
WindowKeyAction keypadAction(SDL_Keycode key) {
  switch (key) {
    case SDLK_KP_7:
      return scanCode(71);  // Home
    case SDLK_KP_8:
      return scanCode(72);  // Up
    case SDLK_KP_9:
      return scanCode(73);  // PgUp
    case SDLK_KP_4:
      return scanCode(75);  // Left
    case SDLK_KP_6:
      return scanCode(77);  // Right
    case SDLK_KP_1:
      return scanCode(79);  // End
    case SDLK_KP_2:
      return scanCode(80);  // Down
    case SDLK_KP_3:
      return scanCode(81);  // PgDn
    case SDLK_KP_0:
      return scanCode(82);  // Ins
    case SDLK_KP_PERIOD:
      return scanCode(83);  // Del
    default:
      return {};
  }
}

}  // namespace

WindowKeyAction keyActionOfKeyDown(SDL_Keycode key, std::uint16_t modifiers) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (alt) return {WindowKeyAction::Type::toggleFullscreen, {}};
      return keyText("\r");
    case SDLK_BACKSPACE:
      return keyText("\b");
    case SDLK_TAB:
      return keyText("\t");
    case SDLK_ESCAPE:
      return keyText("\x1b");
    // Ctrl+Pause is the Break key of a PC keyboard; Pause alone does nothing here.
    case SDLK_PAUSE:
      if (ctrl) return {WindowKeyAction::Type::brk, {}};
      return {};
    case SDLK_PRINTSCREEN:
      return {WindowKeyAction::Type::saveScreen, {}};
    case SDLK_F1:
      return scanCode(59);
    case SDLK_F2:
      return scanCode(60);
    case SDLK_F3:
      return scanCode(61);
    case SDLK_F4:
      return scanCode(62);
    case SDLK_F5:
      return scanCode(63);
    case SDLK_F6:
      return scanCode(64);
    case SDLK_F7:
      return scanCode(65);
    case SDLK_F8:
      return scanCode(66);
    case SDLK_F9:
      return scanCode(67);
    case SDLK_F10:
      return scanCode(68);
    case SDLK_HOME:
      return scanCode(71);
    case SDLK_UP:
      return scanCode(72);
    case SDLK_PAGEUP:
      return scanCode(73);
    case SDLK_LEFT:
      return scanCode(75);
    case SDLK_RIGHT:
      return scanCode(77);
    case SDLK_END:
      return scanCode(79);
    case SDLK_DOWN:
      return scanCode(80);
    case SDLK_PAGEDOWN:
      return scanCode(81);
    case SDLK_INSERT:
      return scanCode(82);
    case SDLK_DELETE:
      return scanCode(83);
    default:
      break;
  }
  if ((modifiers & KMOD_NUM) == 0) return keypadAction(key);
  return {};
}

std::vector<std::string> keyTextsOfTextInput(std::string_view utf8) {
  std::vector<std::string> texts;
  while (!utf8.empty()) {
    std::optional<char32_t> character = takeUtf8(utf8);
    if (!character) {
      utf8.remove_prefix(1);  // skip a malformed byte and go on with the rest
      continue;
    }
    if (*character < 0x20 || *character == 0x7f) continue;
    if (std::optional<std::uint8_t> code = cp437OfUnicode(*character)) {
      texts.emplace_back(1, static_cast<char>(*code));
    }
  }
  return texts;
}

}  // namespace qx

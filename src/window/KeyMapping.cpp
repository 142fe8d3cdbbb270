#include "window/KeyMapping.h"

#include <SDL_keyboard.h>

#include <optional>

#include "base/CodePage437.h"
#include "host/Keys.h"

namespace qx {
namespace {

WindowKeyAction keyAction(Key key) {
  return {WindowKeyAction::Type::key, keyText(key)};
}

// The keys that type no character, and where they are on the keyboard.
struct KeyOfKeycode {
  SDL_Keycode keycode;
  Key key;
};
constexpr KeyOfKeycode namedKeycodes[] = {
    {SDLK_F1, Key::f1},         {SDLK_F2, Key::f2},
    {SDLK_F3, Key::f3},         {SDLK_F4, Key::f4},
    {SDLK_F5, Key::f5},         {SDLK_F6, Key::f6},
    {SDLK_F7, Key::f7},         {SDLK_F8, Key::f8},
    {SDLK_F9, Key::f9},         {SDLK_F10, Key::f10},
    {SDLK_F11, Key::f11},       {SDLK_F12, Key::f12},
    {SDLK_HOME, Key::home},     {SDLK_UP, Key::up},
    {SDLK_PAGEUP, Key::pageUp}, {SDLK_LEFT, Key::left},
    {SDLK_RIGHT, Key::right},   {SDLK_END, Key::end},
    {SDLK_DOWN, Key::down},     {SDLK_PAGEDOWN, Key::pageDown},
    {SDLK_INSERT, Key::insert}, {SDLK_DELETE, Key::del},
};

// The keypad's keys move the cursor while Num Lock is off; with it on they type digits,
// which arrive as text input.
constexpr KeyOfKeycode keypadKeycodes[] = {
    {SDLK_KP_7, Key::home},     {SDLK_KP_8, Key::up},       {SDLK_KP_9, Key::pageUp},
    {SDLK_KP_4, Key::left},     {SDLK_KP_6, Key::right},    {SDLK_KP_1, Key::end},
    {SDLK_KP_2, Key::down},     {SDLK_KP_3, Key::pageDown}, {SDLK_KP_0, Key::insert},
    {SDLK_KP_PERIOD, Key::del},
};

template <std::size_t N>
std::optional<Key> keyOf(const KeyOfKeycode (&table)[N], SDL_Keycode keycode) {
  for (const KeyOfKeycode& entry : table) {
    if (entry.keycode == keycode) return entry.key;
  }
  return std::nullopt;
}

}  // namespace

WindowKeyAction keyActionOfKeyDown(SDL_Keycode key, std::uint16_t modifiers) {
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      if (alt) return {WindowKeyAction::Type::toggleFullscreen, {}};
      return keyAction(Key::enter);
    case SDLK_BACKSPACE:
      return keyAction(Key::backspace);
    case SDLK_TAB:
      return keyAction(shift ? Key::backTab : Key::tab);
    case SDLK_ESCAPE:
      return keyAction(Key::escape);
    // Ctrl+Pause is the Break key of a PC keyboard; Pause alone does nothing here.
    case SDLK_PAUSE:
      if (ctrl) return {WindowKeyAction::Type::brk, {}};
      return {};
    case SDLK_PRINTSCREEN:
      return {WindowKeyAction::Type::saveScreen, {}};
    default:
      break;
  }
  if (std::optional<Key> named = keyOf(namedKeycodes, key)) return keyAction(*named);
  if ((modifiers & KMOD_NUM) == 0) {
    if (std::optional<Key> keypad = keyOf(keypadKeycodes, key)) return keyAction(*keypad);
  }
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

#include "terminal/KeyDecoder.h"

#include <algorithm>
#include <optional>

#include "base/CodePage437.h"
#include "host/Keys.h"

namespace qx {
namespace {

constexpr char escapeByte = 0x1b;
constexpr char ctrlC = 3;
constexpr std::size_t longestSequence = 64;  // anything longer is garbage, not a key

std::string characterKey(unsigned char code) {
  return std::string(1, static_cast<char>(code));
}

std::string functionKeyText(int number) {
  return keyText(functionKey(number));
}

// The key of a final letter that names a cursor or function key, in both the CSI form
// (ESC [ A) and the SS3 form (ESC O A). Lower-case a to d are the shifted and controlled
// arrows of rxvt.
std::optional<std::string> keyOfLetter(char letter) {
  switch (letter) {
    case 'A':
    case 'a':
      return keyText(Key::up);
    case 'B':
    case 'b':
      return keyText(Key::down);
    case 'C':
    case 'c':
      return keyText(Key::right);
    case 'D':
    case 'd':
      return keyText(Key::left);
    case 'H':
      return keyText(Key::home);
    case 'F':
      return keyText(Key::end);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return functionKeyText(letter - 'P' + 1);
    default:
      return std::nullopt;
  }
}

// The key of ESC [ n ~ (VT220 editing and function keys; also rxvt's ESC [ n ^ and $).
std::optional<std::string> keyOfNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return keyText(Key::home);
    case 2:
      return keyText(Key::insert);
    case 3:
      return keyText(Key::del);
    case 4:
    case 8:
      return keyText(Key::end);
    case 5:
      return keyText(Key::pageUp);
    case 6:
      return keyText(Key::pageDown);
    default:
      break;
  }
  if (number >= 11 && number <= 15) return functionKeyText(number - 10);
  if (number >= 17 && number <= 21) return functionKeyText(number - 11);
  if (number == 23 || number == 24) return functionKeyText(number - 12);
  return std::nullopt;
}

// The first parameter of a control sequence: -1 when it is empty, -2 when it is no number.
int firstParameter(std::string_view parameters) {
  std::string_view first = parameters.substr(0, parameters.find(';'));
  if (first.empty()) return -1;
  int value = 0;
  for (char c : first) {
    if (c < '0' || c > '9') return -2;
    value = std::min(value * 10 + (c - '0'), 100000);
  }
  return value;
}

std::optional<std::string> keyOfControlSequence(std::string_view parameters, char final) {
  // Private forms (<, =, >, ?) are reports and mouse events, never keys.
  if (!parameters.empty() && parameters.front() >= '<' && parameters.front() <= '?') {
    return std::nullopt;
  }
  int first = firstParameter(parameters);
  if (final == '~' || final == '^' || final == '$') {
    return first >= 0 ? keyOfNumber(first) : std::nullopt;
  }
  if (final == 'Z') return keyText(Key::backTab);
  // With parameters, the letter forms carry a modifier after "1;", which is ignored.
  if (first != -1 && first != 1) return std::nullopt;
  return keyOfLetter(final);
}

std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;  // not a lead byte
}

bool isParameterByte(unsigned char c) {
  return c >= 0x30 && c <= 0x3F;
}
bool isIntermediateByte(unsigned char c) {
  return c >= 0x20 && c <= 0x2F;
}
bool isFinalByte(unsigned char c) {
  return c >= 0x40 && c <= 0x7E;
}

}  // namespace

KeyDecoder::KeyDecoder(const std::vector<std::pair<std::string, std::string>>& extraSequences) {
  for (const auto& [bytes, key] : extraSequences) {
    // Only escape sequences are taken: single bytes have fixed meanings here.
    if (bytes.size() >= 2 && bytes.size() <= longestSequence && bytes[0] == escapeByte &&
        !key.empty()) {
      extra_.emplace_back(bytes, key);
    }
  }
  // Longer sequences first, so that one that extends another wins.
  std::stable_sort(extra_.begin(), extra_.end(),
                   [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

void KeyDecoder::feed(std::string_view bytes, std::vector<KeyEvent>& out) {
  buffer_.append(bytes);
  while (!buffer_.empty()) {
    if (decodeFront(out, false) == Outcome::needMore) return;
  }
}

void KeyDecoder::flush(std::vector<KeyEvent>& out) {
  while (!buffer_.empty()) decodeFront(out, true);
}

KeyDecoder::Outcome KeyDecoder::decodeFront(std::vector<KeyEvent>& out, bool final) {
  const auto lead = static_cast<unsigned char>(buffer_[0]);
  if (lead == escapeByte) {
    lastWasCarriageReturn_ = false;
    return decodeEscape(out, final);
  }
  bool carriageReturn = lead == '\r';
  bool swallowedLineFeed = lead == '\n' && lastWasCarriageReturn_;
  lastWasCarriageReturn_ = carriageReturn;
  if (lead < 0x80) {
    buffer_.erase(0, 1);
    if (lead == ctrlC) {
      out.push_back(KeyEvent::breakKey());
    } else if (carriageReturn || (lead == '\n' && !swallowedLineFeed)) {
      // Enter arrives as CR, or LF, or the pair CR LF from some terminals: one Enter each.
      out.push_back(KeyEvent::key("\r"));
    } else if (lead == '\n') {
      // the LF of a CR LF pair
    } else if (lead == 8 || lead == 127) {
      out.push_back(KeyEvent::key("\b"));  // Backspace sends either, by terminal setting
    } else if (lead == 0) {
      out.push_back(KeyEvent::key(std::string{'\0', 3}));  // Ctrl+@: no character, scan code 3
    } else {
      out.push_back(KeyEvent::key(characterKey(lead)));
    }
    return Outcome::done;
  }
  std::size_t length = utf8Length(lead);
  if (length == 0) {
    buffer_.erase(0, 1);  // a stray continuation byte or an impossible lead byte
    return Outcome::done;
  }
  if (buffer_.size() < length) {
    bool continuationsSoFar = std::all_of(buffer_.begin() + 1, buffer_.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    });
    if (!final && continuationsSoFar) return Outcome::needMore;
    buffer_.erase(0, 1);
    return Outcome::done;
  }
  std::string_view text(buffer_.data(), length);
  std::optional<char32_t> character = takeUtf8(text);
  if (!character) {
    buffer_.erase(0, 1);
    return Outcome::done;
  }
  buffer_.erase(0, length);
  std::optional<std::uint8_t> code = cp437OfUnicode(*character);
  if (code && *code != 0) out.push_back(KeyEvent::key(characterKey(*code)));
  return Outcome::done;
}

KeyDecoder::Outcome KeyDecoder::decodeEscape(std::vector<KeyEvent>& out, bool final) {
  for (const auto& [bytes, key] : extra_) {
    if (buffer_.starts_with(bytes)) {
      buffer_.erase(0, bytes.size());
      out.push_back(KeyEvent::key(key));
      return Outcome::done;
    }
  }
  auto loneEscape = [&] {
    // Escape on its own, or Escape followed by something that starts no sequence (as
    // Alt+key sends it): the Escape key, and the rest is decoded on its own.
    buffer_.erase(0, 1);
    out.push_back(KeyEvent::key(std::string(1, escapeByte)));
    return Outcome::done;
  };
  auto needMore = [&] { return final ? loneEscape() : Outcome::needMore; };
  if (!final) {
    for (const auto& entry : extra_) {
      if (entry.first.starts_with(buffer_)) return Outcome::needMore;
    }
  }
  if (buffer_.size() < 2) return needMore();
  const char kind = buffer_[1];
  if (kind != '[' && kind != 'O') return loneEscape();

  if (kind == '[' && buffer_.size() >= 3 && buffer_[2] == '[') {
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    if (buffer_.size() < 4) return needMore();
    char letter = buffer_[3];
    if (isFinalByte(static_cast<unsigned char>(letter))) {
      buffer_.erase(0, 4);
      if (letter >= 'A' && letter <= 'E')
        out.push_back(KeyEvent::key(functionKeyText(letter - 'A' + 1)));
    } else {
      buffer_.erase(0, 3);
    }
    return Outcome::done;
  }

  // ESC [ parameters intermediates final, or ESC O parameters final.
  std::size_t i = 2;
  std::size_t parametersEnd = 2;
  while (i < buffer_.size()) {
    const auto c = static_cast<unsigned char>(buffer_[i]);
    std::string_view parameters(buffer_.data() + 2, parametersEnd - 2);
    bool rxvtDollar =
        kind == '[' && c == '$' && !parameters.empty() && firstParameter(parameters) >= 0;
    if (isParameterByte(c) && parametersEnd == i) {
      parametersEnd = ++i;
    } else if (isIntermediateByte(c) && kind == '[' && !rxvtDollar) {
      ++i;
    } else if (isFinalByte(c) || rxvtDollar) {
      std::optional<std::string> key = kind == '['
                                           ? keyOfControlSequence(parameters, static_cast<char>(c))
                                           : keyOfLetter(static_cast<char>(c));
      if (kind == 'O' && c == 'M') key.emplace(1, '\r');  // keypad Enter in application mode
      buffer_.erase(0, i + 1);
      if (key) out.push_back(KeyEvent::key(*key));
      return Outcome::done;
    } else {
      // Not a sequence after all: drop what was read of it and decode the byte on its own.
      buffer_.erase(0, i);
      return Outcome::done;
    }
    if (i > longestSequence) {
      buffer_.erase(0, i);
      return Outcome::done;
    }
  }
  return needMore();
}

}  // namespace qx

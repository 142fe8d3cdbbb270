#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/Host.h"

namespace qx {

// Turns the bytes a terminal sends for key presses into key texts. Knows the common xterm,
// VT220, rxvt and Linux console forms of the cursor, editing and function keys (with or
// without modifier parameters, in normal and application cursor mode), UTF-8 characters
// (converted to code page 437; characters it lacks are dropped) and the control keys.
// Ctrl+C gives the break key. Unknown escape sequences are swallowed whole.
//
// A sequence may arrive split over several reads, so the decoder keeps an incomplete tail.
// An Escape byte on its own cannot be told from the start of a sequence until a short while
// has passed without more bytes; the caller then calls `flush`, which turns the waiting
// Escape into the Escape key.
class KeyDecoder {
 public:
  // `extraSequences`: further (bytes, key text) pairs, such as the terminal description's
  // own key strings; they are matched before the built-in forms.
  explicit KeyDecoder(const std::vector<std::pair<std::string, std::string>>& extraSequences = {});

  // Decodes `bytes` after whatever was left waiting, appending the key events to `out`.
  void feed(std::string_view bytes, std::vector<KeyEvent>& out);

  // True while an incomplete sequence (or a lone Escape) is waiting for more bytes.
  bool pending() const { return !buffer_.empty(); }

  // No more bytes came in time: a waiting Escape becomes the Escape key (and what followed
  // it is decoded on its own); an incomplete UTF-8 character is dropped.
  void flush(std::vector<KeyEvent>& out);

 private:
  enum class Outcome { done, needMore };
  Outcome decodeFront(std::vector<KeyEvent>& out, bool final);
  Outcome decodeEscape(std::vector<KeyEvent>& out, bool final);

  std::vector<std::pair<std::string, std::string>> extra_;
  std::string buffer_;
  bool lastWasCarriageReturn_ = false;
};

}  // namespace qx

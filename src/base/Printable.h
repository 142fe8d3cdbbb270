#pragma once

#include <string>
#include <string_view>

namespace qx {

// `text` from outside (a file name, a key script, a reason that quotes either) made safe to
// write to a terminal: every control character (C0, DEL, and C1 whether written raw or as
// UTF-8) and every byte that is not part of a valid UTF-8 sequence is shown as `\xHH`, one
// escape per byte; everything else passes unchanged. Text that is printable already comes
// out byte for byte as it went in.
std::string printable(std::string_view text);

// The length of the valid UTF-8 sequence that `text` starts with (shortest form, no
// surrogates, at most U+10FFFF), or 0 when it starts with none (or is empty).
std::size_t utf8SequenceLength(std::string_view text);

}  // namespace qx

#pragma once

#include <string>
#include <string_view>

namespace qx {

// The command (`view`, `network`, ...) that `word` most likely misspells: the nearest by
// edit distance (a swap of two neighbouring letters counts as one edit, letter case none),
// when it is at most two edits away, fewer than half its letters, and nearer than any
// other command; else empty.
std::string closeCommand(std::string_view word);

}  // namespace qx

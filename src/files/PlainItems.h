#pragma once

#include <cstddef>
#include <cstdint>

namespace qx {

// The number items that data files hold nearly all of: a minus or none, digits with a point
// among them or none, 18 digits at most, ended by a comma or by a single line end (LF, or
// CR LF, that no further CR or LF follows). Such an item is read as the general parse reads
// it, bit for bit (the digits as a whole number divided by the exact power of ten of the
// fraction digits, in double precision, then rounded to single precision; -0 reads as 0),
// and is wholly a number, so it never has a finding or a failure.
//
// A plain item is told by its value and by what it takes, the item with its separator:
// `taken & plainLengthMask` bytes, with `plainLineEnd` set when the separator is a line end.
inline constexpr std::uint8_t plainLineEnd = 0x80;
inline constexpr std::uint8_t plainLengthMask = 0x7F;

// The most bytes scanPlainItems reads beyond the start of an item: an item starting later
// than this before `end` is left to the caller.
inline constexpr std::size_t plainItemReach = 64;

// Reads plain items one after the other from `at`, at most `most` of them, and stops at the
// first that is not one or that starts within plainItemReach bytes of `end`. Reads no byte
// at or beyond `end`. Gives how many it read, their values in `values` and what each takes
// in `taken`; `at` moves past them.
std::size_t scanPlainItems(const unsigned char*& at, const unsigned char* end, float* values,
                           std::uint8_t* taken, std::size_t most);

}  // namespace qx

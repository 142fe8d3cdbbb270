#include "files/PlainItems.h"

#include <bit>
#include <cstring>

#include "files/NumberItem.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qx {
namespace {

constexpr std::uint64_t eachByte(std::uint8_t byte) {
  return 0x0101010101010101ull * byte;
}

// Eight bytes as one word, the first in the lowest byte, each digit turned into its value
// (and every other byte into something above 9).
[[gnu::always_inline]] inline std::uint64_t digitsWord(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word ^ eachByte('0');
}

// The high bit of each byte of the word that is no digit.
[[gnu::always_inline]] inline std::uint64_t nonDigits(std::uint64_t word) {
  // A byte's high bit ends up set when it is above 9: adding 0x76 to its low seven bits
  // carries into the high bit from 10 on, and a byte of 0x80 or more has it already. The
  // low seven bits plus 0x76 never carry into the next byte.
  return (((word & eachByte(0x7F)) + eachByte(0x76)) | word) & eachByte(0x80);
}

// How many of the word's bytes, from its first, are digits (0 to 8).
[[gnu::always_inline]] inline unsigned leadingDigits(std::uint64_t word) {
  const std::uint64_t others = nonDigits(word);
  return others == 0 ? 8 : static_cast<unsigned>(std::countr_zero(others)) / 8;
}

// The whole number that the first `count` (0 to 8) digits of the word make.
[[gnu::always_inline]] inline std::uint64_t valueOfDigits(std::uint64_t word, unsigned count) {
  if (count == 0) return 0;
  // The digits are moved to the top of the word, zeros before them, and then joined in
  // pairs, fours and eights: each step leaves 10, 100 or 10,000 times the earlier part plus
  // the later one in every lane, which never overflows the lane.
  word <<= 8 * (8 - count);
  word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FFull;
  word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFFull;
  return (word * 10000 + (word >> 32)) & 0xFFFFFFFFull;
}

constexpr std::uint64_t powersOfTen[] = {1,      10,      100,      1000,     10000,
                                         100000, 1000000, 10000000, 100000000};

constexpr double exactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                                  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

// Reads a run of digits at `at` into `whole` (on from what it holds): how many there were,
// or more than an item may hold when there were more. `at` moves past them.
unsigned digitRun(const unsigned char*& at, std::uint64_t& whole) {
  unsigned count = 0;
  for (;;) {
    const std::uint64_t word = digitsWord(at);
    const unsigned digits = leadingDigits(word);
    if (digits == 0) return count;
    whole = whole * powersOfTen[digits] + valueOfDigits(word, digits);
    count += digits;
    at += digits;
    if (digits < 8 || count > static_cast<unsigned>(mostNumberItemDigits)) return count;
  }
}

// The value of a plain item of these digits: exactly the general parse's.
[[gnu::always_inline]] inline float valueOf(std::uint64_t whole, unsigned fractionDigits,
                                            bool negative) {
  if (whole == 0) return 0;  // -0 too
  // (A whole number needs no division by 1, which would wait for the divider.)
  const double digits = static_cast<double>(whole);
  const double quotient = fractionDigits == 0 ? digits : digits / exactPowers[fractionDigits];
  return static_cast<float>(negative ? -quotient : quotient);
}

// What a plain item takes whose number ends at `p`: its length with the separator there, or
// 0 when no separator of a plain item is there.
[[gnu::always_inline]] inline std::uint8_t takenWithSeparator(const unsigned char* p,
                                                              std::size_t length) {
  if (p[0] == ',') return static_cast<std::uint8_t>(length + 1);
  if (p[0] == '\n' && p[1] != '\n' && p[1] != '\r') {
    return static_cast<std::uint8_t>(length + 1) | plainLineEnd;
  }
  if (p[0] == '\r' && p[1] == '\n' && p[2] != '\n') {
    return static_cast<std::uint8_t>(length + 2) | plainLineEnd;
  }
  return 0;
}

// One plain item at `at`, read digit word by digit word, whatever its length: false when
// it is none. Reads at most 1 + 3 * 8 + 1 + 3 * 8 + 3 bytes from `at`.
bool plainItemAt(const unsigned char* at, float& value, std::uint8_t& taken) {
  const unsigned char* p = at;
  const bool negative = *p == '-';
  p += negative ? 1 : 0;
  std::uint64_t whole = 0;
  unsigned digits = digitRun(p, whole);
  unsigned fractionDigits = 0;
  if (*p == '.' && digits <= static_cast<unsigned>(mostNumberItemDigits)) {
    ++p;
    fractionDigits = digitRun(p, whole);
    digits += fractionDigits;
  }
  if (digits == 0 || digits > static_cast<unsigned>(mostNumberItemDigits)) return false;
  // Beyond 2^53 the digits are no exact double: the general parse rounds them once.
  if (whole > (std::uint64_t{1} << 53)) return false;
  taken = takenWithSeparator(p, static_cast<std::size_t>(p - at));
  if (taken == 0) return false;
  value = valueOf(whole, fractionDigits, negative);
  return true;
}

// The bits of the 64 bytes at `at` (bit i for byte i) that are a comma, a CR or an LF: the
// bytes that end plain items.
[[gnu::always_inline]] inline std::uint64_t separatorBits(const unsigned char* at) {
#if defined(__SSE2__)
  const __m128i comma = _mm_set1_epi8(','), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  std::uint64_t bits = 0;
  for (int part = 0; part < 4; ++part) {
    const __m128i bytes =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + std::ptrdiff_t{16} * part));
    const __m128i ends =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, comma),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    bits |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(ends)))
            << (16 * part);
  }
  return bits;
#else
  std::uint64_t bits = 0;
  for (int i = 0; i < 64; ++i) {
    if (at[i] == ',' || at[i] == '\r' || at[i] == '\n') bits |= std::uint64_t{1} << i;
  }
  return bits;
#endif
}

}  // namespace

std::size_t scanPlainItems(const unsigned char*& at, const unsigned char* const end, float* values,
                           std::uint8_t* taken, std::size_t most) {
  static_assert(1 + 3 * 8 + 1 + 3 * 8 + 3 <= plainItemReach);
  std::size_t count = 0;
  const unsigned char* p = at;
  if (end - p < static_cast<std::ptrdiff_t>(plainItemReach) || most == 0) return 0;
  const unsigned char* const last = end - plainItemReach;  // where the last item may start
  // The separators of the 64 bytes from `window` on. An item of up to 8 bytes after its
  // minus is told by these and one word of its digits, apart from the item before, so that
  // reading one need not wait for the last; a longer one is read digit word by digit word.
  const unsigned char* window = p;
  std::uint64_t separators = separatorBits(p);
  for (;;) {
    auto into = static_cast<unsigned>(p - window);
    if (into > 64 - 19) {
      // The window moves on while an item of 16 bytes and its separator still fit in it.
      window = p;
      separators = separatorBits(window);
      into = 0;
    }
    const unsigned length = static_cast<unsigned>(std::countr_zero(separators >> into));
    const bool negative = p[0] == '-';
    const unsigned digitBytes = length - (negative ? 1 : 0);
    if (digitBytes - 1 < 8) {
      std::uint64_t word = digitsWord(p + (negative ? 1 : 0));
      // The bytes of the item that are no digit.
      const std::uint64_t others = nonDigits(word) & (~std::uint64_t{0} >> (64 - 8 * digitBytes));
      unsigned digits = digitBytes;
      unsigned fractionDigits = 0;
      bool plain = true;
      if (others != 0) {
        // One point among the digits: the bytes after it move down over it.
        const unsigned point = static_cast<unsigned>(std::countr_zero(others)) / 8;
        const std::uint64_t below = (std::uint64_t{1} << (8 * point)) - 1;
        plain = (others & (others - 1)) == 0 && ((word >> (8 * point)) & 0xFF) == ('.' ^ '0');
        word = (word & below) | ((word >> 8) & ~below);
        digits = digitBytes - 1;
        fractionDigits = digits - point;
      }
      const std::uint8_t itemTaken = takenWithSeparator(p + length, length);
      if (!plain || digits == 0 || itemTaken == 0) break;
      values[count] = valueOf(valueOfDigits(word, digits), fractionDigits, negative);
      taken[count] = itemTaken;
    } else if (!plainItemAt(p, values[count], taken[count])) {
      // (An empty item or one this way cannot tell, read the long way.)
      break;
    }
    p += taken[count] & plainLengthMask;
    if (++count == most || p > last) break;
  }
  at = p;
  return count;
}

}  // namespace qx

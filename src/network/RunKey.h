#pragma once

#include <cstdint>

namespace qx {

// A key drawn from the system's random source once a run, for the tables that place entries
// by a mix of numbers from a file: with it no file can choose numbers that pile its entries
// into one place.
std::uint64_t runKey();

// A mix of `value` and the run's key, spread over all 64 bits.
inline std::uint64_t keyedMix(std::uint64_t value, std::uint64_t key) {
  value ^= key;
  value ^= value >> 33;
  value *= 0xff51afd7ed558ccdull;
  value ^= value >> 33;
  value *= 0xc4ceb9fe1a85ec53ull;
  value ^= value >> 33;
  value = (value ^ (key >> 17)) * (key | 1);
  return value >> 32 ^ value;
}

}  // namespace qx

#include "batch/OutputBuffer.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace qx {
namespace {

std::string numberText(float value) {
  std::ostringstream out;
  {
    OutputBuffer buffer(out);
    buffer.number(value);
  }
  return out.str();
}

TEST(OutputBuffer, NumbersInTheirShortestForm) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0f, "-0"},
      {7, "7"},
      {-12, "-12"},
      {10000, "10000"},
      {99999, "99999"},
      {-99999, "-99999"},
      {100000, "1e+05"},
      {123456, "123456"},
      {2.5f, "2.5"},
      {0.1f, "0.1"},
      {72.3f, "72.3"},
      {1e-7f, "1e-07"},
      {16.666666f, "16.666666"},
      {inf, "null"},
      {-inf, "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.text;

  // The whole numbers take a quicker way than the general conversion: the same text.
  for (int n = -200000; n <= 200000; n += 7) {
    char digits[64];
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<float>(n)).ptr;
    ASSERT_EQ(numberText(static_cast<float>(n)), std::string(digits, end)) << n;
  }
}

// Every float near the edges of the whole-number path and of the decimal notation, and many
// others, as the general conversion writes it.
TEST(OutputBuffer, EveryKindOfFloatAsTheGeneralConversionWritesIt) {
  std::vector<float> values;
  for (float power = 0.5f; power <= 262144; power *= 2) {
    float below = power, above = power;
    for (int i = 0; i < 50; ++i) {
      values.push_back(below = std::nextafter(below, 0.0f));
      values.push_back(above = std::nextafter(above, HUGE_VALF));
    }
  }
  for (double power = 1; power <= 100000; power *= 10) {
    float below = static_cast<float>(power), above = below;
    for (int i = 0; i < 50; ++i) {
      values.push_back(below = std::nextafter(below, 0.0f));
      values.push_back(above = std::nextafter(above, HUGE_VALF));
    }
  }
  for (int tenths = 0; tenths <= 1000000; tenths += 3) {
    values.push_back(static_cast<float>(tenths / 10.0));
    values.push_back(static_cast<float>(tenths / 1000.0));
  }
  std::uint32_t bits = 12345;
  for (int i = 0; i < 300000; ++i) {
    bits = bits * 1664525u + 1013904223u;  // floats from 1 to 2^17 of every kind
    values.push_back(std::bit_cast<float>(0x3f800000u + bits % (17u << 23)));
  }
  for (float value : values) {
    for (float signedValue : {value, -value}) {
      char digits[64];
      const auto end = std::to_chars(digits, digits + sizeof digits, signedValue).ptr;
      ASSERT_EQ(numberText(signedValue), std::string(digits, end))
          << std::bit_cast<std::uint32_t>(signedValue);
    }
  }
}

TEST(OutputBuffer, LongOutputArrivesWholeAndInOrder) {
  std::ostringstream out;
  std::string expected;
  {
    OutputBuffer buffer(out);
    const std::string longText(300000, 'x');
    for (int i = 0; i < 50000; ++i) {
      buffer.whole(i) << ',';
      expected += std::to_string(i) + ',';
      if (i % 10000 == 0) {
        buffer << longText;
        expected += longText;
      }
      ASSERT_TRUE(buffer.flushIfFull());
    }
  }
  EXPECT_EQ(out.str(), expected);
}

}  // namespace
}  // namespace qx

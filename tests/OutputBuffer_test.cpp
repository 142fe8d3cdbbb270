/*
 * Compares the text that an output buffer writes to a stream with expected strings, first for
 * single floats and then for a long mix of numbers and strings. Both tests read the stream only
 * after the buffer's scope has closed, so they rely on its destructor to hand over what it still
 * holds.
 */
#include "batch/OutputBuffer.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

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
    // to_chars writes no terminating zero, so the string is built from the two ends.
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<float>(n)).ptr;
    ASSERT_EQ(numberText(static_cast<float>(n)), std::string(digits, end)) << n;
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
      // The long text goes in five times, at 0, 10000 and so on.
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

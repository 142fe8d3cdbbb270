#include "files/PlainItems.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "BuiltProgram.h"
#include "files/NumberItem.h"

namespace qx {
namespace {

// Items with their separators, one after another in a buffer of exactly their bytes and a
// tail of `#` that ends every run, read by scanPlainItems. Every item must read as the
// general parse reads it, bit for bit, and take itself and its separator.
class PlainItemsCheck {
 public:
  void add(const std::string& item, const std::string& separator) {
    items_.push_back(item);
    text_ += item;
    text_ += separator;
    const bool lineEnd = separator != ",";
    expected_.push_back(static_cast<std::uint8_t>(item.size() + separator.size()) |
                        (lineEnd ? plainLineEnd : 0));
  }

  // Reads them all; false with a message on the first that reads otherwise.
  ::testing::AssertionResult readsAsTheGeneralParse() {
    // Exactly the bytes, so that a read beyond them is one beyond the buffer.
    std::vector<unsigned char> bytes(text_.begin(), text_.end());
    bytes.insert(bytes.end(), plainItemReach, '#');
    std::vector<float> values(items_.size() + 1);
    std::vector<std::uint8_t> taken(items_.size() + 1);
    const unsigned char* at = bytes.data();
    std::size_t read = 0;
    while (read < items_.size()) {
      const std::size_t count =
          scanPlainItems(at, bytes.data() + bytes.size(), values.data() + read, taken.data() + read,
                         values.size() - read);
      if (count == 0) break;
      read += count;
    }
    for (std::size_t i = 0; i < read; ++i) {
      const float parsed = static_cast<float>(parseNumberItem(items_[i]));
      if (std::bit_cast<std::uint32_t>(values[i]) != std::bit_cast<std::uint32_t>(parsed) ||
          taken[i] != expected_[i]) {
        return ::testing::AssertionFailure()
               << "\"" << items_[i] << "\" read as " << values[i] << " taking " << int{taken[i]}
               << ", the general parse reads " << parsed << " taking " << int{expected_[i]};
      }
    }
    if (read != items_.size()) {
      return ::testing::AssertionFailure()
             << "stopped before \"" << items_[read] << "\", item " << read;
    }
    if (at != bytes.data() + text_.size()) {
      return ::testing::AssertionFailure() << "ended at the wrong place";
    }
    items_.clear();
    expected_.clear();
    text_.clear();
    return ::testing::AssertionSuccess();
  }

  std::size_t size() const { return items_.size(); }

 private:
  std::vector<std::string> items_;
  std::vector<std::uint8_t> expected_;
  std::string text_;
};

const char* const separators[] = {",", "\n", "\r\n"};

// `digits` with a point before digit `point` (from 0; at the end when it is their count),
// or none when `point` is negative.
std::string withPoint(const std::string& digits, int point) {
  if (point < 0) return digits;
  const auto at = static_cast<std::size_t>(point);
  return digits.substr(0, at) + "." + digits.substr(at);
}

// Under the sanitizers every sixteenth form is enough: they are slow, and the forms are
// the same.
constexpr std::uint64_t step = test::sanitized ? 16 : 1;

// Every string of one to six digits with a point before, among or after them or none, and
// a minus or none: about 18 million forms, the usual ones among them.
TEST(PlainItems, EveryShortDecimalReadsAsTheGeneralParse) {
  PlainItemsCheck check;
  std::uint64_t form = 0;
  for (int digits = 1; digits <= 6; ++digits) {
    const auto count = static_cast<std::uint64_t>(std::pow(10, digits));
    for (std::uint64_t n = 0; n < count; n += step) {
      std::string plain = std::to_string(n);
      plain = std::string(static_cast<std::size_t>(digits) - plain.size(), '0') + plain;
      for (int point = -1; point <= digits; ++point) {
        const std::string item = withPoint(plain, point);
        for (const char* sign : {"", "-"}) {
          check.add(sign + item, separators[form++ % 3]);
        }
      }
      if (check.size() > 100000) {
        ASSERT_TRUE(check.readsAsTheGeneralParse());
      }
    }
  }
  ASSERT_TRUE(check.readsAsTheGeneralParse());
}

// Longer forms, up to the 18 digits a plain number may have, whose digits make numbers up
// to 2^53 with a point anywhere: the division by a power of ten rounds, and so does the
// step to single precision.
TEST(PlainItems, LongDecimalsRoundAsTheGeneralParse) {
  std::mt19937_64 random(35);
  PlainItemsCheck check;
  for (std::uint64_t n = 0; n < 4000000 / step; ++n) {
    const int digits = 7 + static_cast<int>(random() % 12);
    std::string item;
    for (int d = 0; d < digits; ++d) item += static_cast<char>('0' + random() % 10);
    if (digits >= 16 && std::stoull(item) > (std::uint64_t{1} << 53)) {
      item[0] = '0';  // beyond 2^53 a number is not plain
      if (std::stoull(item) > (std::uint64_t{1} << 53)) continue;
    }
    const int point = static_cast<int>(random() % static_cast<std::uint64_t>(digits + 2)) - 1;
    item = withPoint(item, point);
    if (random() % 2 != 0) item = "-" + item;
    check.add(item, separators[n % 3]);
    if (check.size() > 100000) {
      ASSERT_TRUE(check.readsAsTheGeneralParse());
    }
  }
  ASSERT_TRUE(check.readsAsTheGeneralParse());

  // The decimals nearest to the points halfway between two floats, where a rounding that
  // went astray would show: 17 significant digits of each, and their neighbours.
  for (std::uint64_t n = 0; n < 1000000 / step; ++n) {
    const float low = std::bit_cast<float>(static_cast<std::uint32_t>(random() % 0x7F7FFFFF));
    const double halfway =
        (static_cast<double>(low) + static_cast<double>(std::nextafter(low, HUGE_VALF))) / 2;
    if (halfway < 1e-18 || halfway >= 1e17) continue;
    // As a whole number of 17 digits at most, with a point before the last `fraction`.
    const int fraction =
        std::max(0, std::min(18, 16 - static_cast<int>(std::floor(std::log10(halfway)))));
    const auto scaled =
        static_cast<std::uint64_t>(std::llround(halfway * std::pow(10.0, fraction)));
    for (std::uint64_t digits : {scaled - 1, scaled, scaled + 1}) {
      std::string item = std::to_string(digits);
      if (item.size() > 18 || digits > (std::uint64_t{1} << 53)) continue;
      if (static_cast<int>(item.size()) <= fraction) {
        item = std::string(static_cast<std::size_t>(fraction) + 1 - item.size(), '0') + item;
      }
      if (item.size() > 18) continue;
      item = withPoint(item, static_cast<int>(item.size()) - fraction);
      check.add(item, separators[n % 3]);
    }
    if (check.size() > 100000) {
      ASSERT_TRUE(check.readsAsTheGeneralParse());
    }
  }
  ASSERT_TRUE(check.readsAsTheGeneralParse());
}

// The first item that is not a plain number ends the run, with what comes before it read;
// nothing is read that starts within plainItemReach bytes of the end, nor any byte beyond.
TEST(PlainItems, ARunEndsAtTheFirstItemThatIsNotPlain) {
  struct Case {
    std::string text;
    std::size_t plain;  // the items read before the run ends
  } cases[] = {
      {"1,2,3,", 3},
      {"1,2\n3\r\n4,", 4},
      {"1,,3,", 1},                   // an empty item
      {"1,2", 1},                     // no separator after the last
      {"1, 2,", 1},                   // a blank
      {"1 ,2,", 0},                   //
      {"1\t2,", 0},                   // a tab
      {"1\n\n2,", 0},                 // a line end that goes on
      {"1\n\r2,", 0},                 //
      {"1\r\n\n2,", 0},               //
      {"1\r2,", 0},                   // a lone CR
      {"1,-,", 1},                    // a minus alone
      {"1,.,", 1},                    // a point alone
      {"1,-.,", 1},                   //
      {"1,+5,", 1},                   // a plus
      {"1,--5,", 1},                  //
      {"1,5-,", 1},                   //
      {"1,1.2.3,", 1},                // two points
      {"1,1E5,", 1},                  // an exponent
      {"1,&H1F,", 1},                 // a radix
      {"1,A,", 1},                    // a word
      {"1,\"5\",", 1},                // a quote
      {"1,5\x1A,", 1},                // a Ctrl-Z
      {"1,\x1A", 1},                  //
      {"1,9007199254740993,", 1},     // beyond 2^53
      {"1,9007199254740992,", 2},     // 2^53 itself
      {"1,1234567890123456789,", 1},  // 19 digits
      {"1,000000000000000001,", 2},   // 18, leading zeros counted
      {"1,0.00000000000000001,", 2},  // 18 with the point
      {"1,123456789.123456789,", 1},  // 18 digits beyond 2^53
      {"-0,5.,.5,-.5,-5.,", 5},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes(c.text.begin(), c.text.end());
    bytes.insert(bytes.end(), plainItemReach, '#');
    float values[16];
    std::uint8_t taken[16];
    const unsigned char* at = bytes.data();
    EXPECT_EQ(scanPlainItems(at, bytes.data() + bytes.size(), values, taken, 16), c.plain)
        << testing::PrintToString(c.text);
  }
  {
    float value = 1;
    std::uint8_t taken = 0;
    const unsigned char minusZero[] =
        "-0,##############################################################";
    const unsigned char* at = minusZero;
    ASSERT_EQ(scanPlainItems(at, minusZero + sizeof minusZero - 1, &value, &taken, 1), 1u);
    EXPECT_FALSE(std::signbit(value)) << "-0 reads as 0";
  }

  // The items that start before the last plainItemReach bytes are read, no later one.
  std::string text;
  while (text.size() < 1000) text += "12,";
  std::vector<unsigned char> bytes(text.begin(), text.end());
  std::vector<float> values(text.size());
  std::vector<std::uint8_t> taken(text.size());
  const unsigned char* at = bytes.data();
  const std::size_t read =
      scanPlainItems(at, bytes.data() + bytes.size(), values.data(), taken.data(), values.size());
  EXPECT_EQ(read, (text.size() - plainItemReach) / 3 + 1);
  EXPECT_GE(bytes.data() + bytes.size() - at, 1);
  EXPECT_LT(bytes.data() + bytes.size() - at, static_cast<std::ptrdiff_t>(plainItemReach));
  // At most as many as asked for.
  at = bytes.data();
  EXPECT_EQ(scanPlainItems(at, bytes.data() + bytes.size(), values.data(), taken.data(), 7), 7u);
  EXPECT_EQ(at, bytes.data() + 21);
}

}  // namespace
}  // namespace qx

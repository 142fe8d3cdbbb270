#include "base/Printable.h"

#include <gtest/gtest.h>

#include <string>

namespace qx {
namespace {

TEST(Printable, ControlCharactersAndBadBytesComeOutEscaped) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"AFRICA.NET", "AFRICA.NET"},
      {"T\xc5\x8cKY\xc5\x8c.NET", "T\xc5\x8cKY\xc5\x8c.NET"},  // letters beyond ASCII stay
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x9a", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x9a"},
      {"N\x1b]52;c;RklMRQ==\a.NET", "N\\x1b]52;c;RklMRQ==\\x07.NET"},  // OSC 52 ended by BEL
      {"\x1b]0;title\x1b\\", "\\x1b]0;title\\x1b\\"},                  // OSC 0 ended by ST
      {std::string("a\0b", 3), "a\\x00b"},
      {"tab\there\nline\r", "tab\\x09here\\x0aline\\x0d"},
      {"del\x7f", "del\\x7f"},
      {"c1 raw \x9b"
       "31m",
       "c1 raw \\x9b31m"},
      {"c1 utf8 \xc2\x9b"
       "31m \xc2\x80 \xc2\x9f",
       "c1 utf8 \\xc2\\x9b31m \\xc2\\x80 \\xc2\\x9f"},
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},  // U+00A0 is the first character after C1
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xc0\x9b", "\\xc0\\x9b"},                    // an overlong form of a C1 character
      {"\xe0\x80\x9b", "\\xe0\\x80\\x9b"},           // overlong in three bytes
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},           // a surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"cut \xe2\x82", "cut \\xe2\\x82"},            // a sequence cut short
      {"\xe2\x1b", "\\xe2\\x1b"},
      {"back\\slash", "back\\slash"},
  };
  for (const Case& c : cases) EXPECT_EQ(printable(c.in), c.out) << c.out;
}

}  // namespace
}  // namespace qx

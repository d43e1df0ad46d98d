/*
 * Checks the conversions between numbers and text, the padding of columns and the changes of
 * letter case against tables of inputs and exact results. The tables concentrate on the edges:
 * signs, 16-bit wrap-around, fractions, empty text, negative widths and the limit of 255
 * characters. The functions are called directly and need no fixture, so the tests share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "util/text_helpers.h"

namespace {

TEST(NumberToText, PlainDecimal) {
  struct Case {
    int32_t N;
    // The magnitude of INT32_MIN does not fit in 32 signed bits, so negating it before conversion
    // would overflow.
    const char* Text;
  } cases[] = {{0, "0"}, {7, "7"}, {-5, "-5"}, {1048576, "1048576"},
               {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
  for (const Case& c : cases) EXPECT_EQ(NumberToText(c.N), c.Text);
}

TEST(RealToDigits, WholeNumbersFractionsAndBases) {
  struct Case {
    double Value;
    int Base;
    // Zero and negative values give "0", and a fraction is dropped. Below 1 the result depends on
    // the base: a value above 1/Base gives "0", while 1/Base or less gives an empty text, as 0.1
    // does in base 10 and 0.5 in base 2.
    const char* Text;
  } cases[] = {
      {0, 10, "0"},          {-3, 10, "0"},           {7, 10, "7"},
      {10, 10, "10"},        {1000, 10, "1000"},      {1e6, 10, "1000000"},
      {1048576, 10, "1048576"}, {999999, 10, "999999"}, {2147483647, 10, "2147483647"},
      {4294967296.0, 10, "4294967296"}, {1099511627775.0, 10, "1099511627775"},
      {255, 16, "FF"},       {256, 16, "100"},        {4096, 16, "1000"},
      {5, 2, "101"},         {8, 2, "1000"},          {80, 3, "2222"},
      {81, 3, "10000"},      {12.7, 10, "12"},        {0.5, 10, "0"},
      {0.11, 10, "0"},       {0.1, 10, ""},           {0.05, 10, ""},
      {0.5, 2, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RealToDigits(c.Value, c.Base), c.Text) << c.Value;
}

TEST(RealToDigits, EveryPowerOfTenUpToTwelveDigits) {
  double power = 1;
  std::string expected = "1";
  for (int i = 0; i <= 12; ++i, power *= 10, expected += '0') {
    // The number of digits changes between power - 1 and power, so 999 and 1000 are both tried.
    // For i = 0 the lower value is zero, which prints as "0" instead of an empty run of nines.
    EXPECT_EQ(RealToDigits(power, 10), expected);
    EXPECT_EQ(RealToDigits(power - 1, 10), i == 0 ? "0" : std::string(i, '9'));
  }
}

TEST(RealToDigits, HugeValueIsCutAt255) {
  // The value has 301 digits before the cut.
  EXPECT_EQ(RealToDigits(1e300, 10).size(), 255u);
}

TEST(TextToNumber, ReadsTheLeadingNumber) {
  struct Case {
    const char* Text;
    // The number is read in 32 bits and its low 16 bits are returned as signed: 70000 - 65536
    // gives 4464, and 65535 gives -1. A sign may stand before the $ of a hexadecimal number, and
    // reading stops at the first character that does not fit.
    int16_t Value;
  } cases[] = {
      {"12abc", 12},   {"abc", 0},      {"", 0},          {" 7", 7},         {"   42", 42},
      {"-5", -5},      {"+9", 9},       {"$1F", 31},      {"$1f", 31},       {"-$10", -16},
      {"100 files", 100}, {"12 ", 12},  {"70000", 4464},  {"65535", -1},     {"32768", -32768},
      {"-", 0},        {"+", 0},        {"$", 0},         {" ", 0},          {"$G", 0},
      {"2147483647", -1}, {"-2147483648", 0}, {"21474836470", -1},  // cut before the digit that overflows
      {"99999999999", -13825},  // 999999999
      {"1e3", 1},      {"12.5", 12},
  };
  for (const Case& c : cases) EXPECT_EQ(TextToNumber(c.Text), c.Value) << '"' << c.Text << '"';
}

TEST(AlignRight, ReturnsWidthPlusOneCharacters) {
  struct Case {
    const char* Text;
    int Width;
    // "[123]" has five characters and gets seven blanks, twelve in all for a width of 11. Text
    // that is already longer than the width comes back whole.
    std::string Result;
  } cases[] = {
      {"[123]", 11, "       [123]"},
      {"[OFFLINE]", 11, "   [OFFLINE]"},
      {"123456789012", 11, "123456789012"},
      {"12345678901", 11, " 12345678901"},
      {"", 3, "    "},
      {"abc", -1, "abc"},
      {"", 300, std::string(255, ' ')},
  };
  for (const Case& c : cases) EXPECT_EQ(AlignRight(c.Text, c.Width), c.Result) << c.Text;
}

TEST(AlignLeft, PadsToExactlyWidth) {
  struct Case {
    const char* Text;
    int Width;
    // Text longer than the width is not cut: the 13 characters of "ABCDEFGH.ZIP1" stay in a column
    // of 12.
    std::string Result;
  } cases[] = {
      {"FILE.ZIP", 12, "FILE.ZIP    "},
      {"ABCDEFGH.ZIP1", 12, "ABCDEFGH.ZIP1"},
      {"ABCDEFGH.ZIP", 12, "ABCDEFGH.ZIP"},
      {"7", 4, "7   "},
      {"", 0, ""},
      {"abc", -2, "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(AlignLeft(c.Text, c.Width), c.Result) << c.Text;
}

TEST(NameCase, LowersAllButFirstLetterOfEachWord) {
  struct Case {
    const char* Text;
    // The first letter is left as it is and not raised, so "john" stays "john". A space starts a
    // new word; an apostrophe or hyphen does not.
    const char* Result;
  } cases[] = {
      {"JOHN SMITH", "John Smith"}, {"john SMITH", "john Smith"}, {"JOHN  SMITH", "John  Smith"},
      {" JOHN", " John"},           {"O'NEIL-SMITH", "O'neil-smith"}, {"\x8E\x80X", "\x8E\x80x"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NameCase(c.Text), c.Result) << c.Text;
}

TEST(UpperText, RaisesOnlyAsciiLetters) {
  EXPECT_EQ(UpperText("files\\node1 a-z {x}"), "FILES\\NODE1 A-Z {X}");
  EXPECT_EQ(UpperText("\x84\x81z"), "\x84\x81Z");  // CP437 letters stay as they are
}

TEST(CutText, CutsAt255) {
  EXPECT_EQ(CutText(std::string(300, 'x')).size(), 255u);
  EXPECT_EQ(CutText("short"), "short");
}

}  // namespace

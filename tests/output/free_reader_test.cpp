// The free-form reader of console values: what a line may hold, and that a
// read always consumes exactly one line.

#include "output/free_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace slurox::output {
namespace {

struct RealCase {
  const char* name;
  std::string line;
  std::optional<double> expected;
};

TEST(FreeReader, RealForms) {
  const RealCase cases[] = {
      {"integer digits", "12", 12.0},
      {"fixed with sign and blanks", "   -0.5  ", -0.5},
      {"plus sign", "+4.5", 4.5},
      {"no digit before the point", ".25", 0.25},
      {"no digit after the point", "3.", 3.0},
      {"exponent E", "1.5E-3", 1.5e-3},
      {"exponent e with plus", "1e+02", 100.0},
      {"D exponent of double-precision notation", "2d4", 2.0e4},
      {"D exponent, upper case", "-7.25D-1", -0.725},
      {"tabs around", "\t6.0E0\t", 6.0},
      {"line ended by CR LF", "8.5\r", 8.5},
      {"text", "abc", std::nullopt},
      {"two numbers", "1.5 2.0", std::nullopt},
      {"a comma after the number", "1.5,", std::nullopt},
      {"trailing letters", "1.5x", std::nullopt},
      {"point alone", ".", std::nullopt},
      {"sign alone", "-", std::nullopt},
      {"exponent without mantissa", "E5", std::nullopt},
      {"exponent without digits", "1.5E", std::nullopt},
      {"exponent sign without digits", "1.5E+", std::nullopt},
      {"doubled sign", "--1", std::nullopt},
      {"infinity is no number", "inf", std::nullopt},
      {"nan is no number", "nan", std::nullopt},
      {"hexadecimal is no number", "0x1p3", std::nullopt},
      {"beyond the range of a double", "1e999", std::nullopt},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.line + "\n");
    EXPECT_EQ(read_free_real(in), c.expected);
  }
}

struct IntegerCase {
  const char* name;
  std::string line;
  std::optional<std::int32_t> expected;
};

TEST(FreeReader, IntegerForms) {
  const IntegerCase cases[] = {
      {"digits", "2", 2},
      {"negative with blanks", "  -1 ", -1},
      {"plus sign", "+3", 3},
      {"lowest 32-bit value", "-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"beyond 32 bits", "2147483648", std::nullopt},
      {"a real is not an integer", "2.0", std::nullopt},
      {"an exponent is not an integer", "2e0", std::nullopt},
      {"text", "x", std::nullopt},
      {"sign alone", "+", std::nullopt},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.line + "\n");
    EXPECT_EQ(read_free_integer(in), c.expected);
  }
}

TEST(FreeReader, EachReadConsumesOneLine) {
  // The rest of a line is gone after a read, whether it held the number or
  // something refused; the next read starts on the next line.
  std::istringstream in("1.5   \nnot a number\n3\r\n-2.5E1");
  EXPECT_EQ(read_free_real(in), 1.5);
  EXPECT_EQ(read_free_real(in), std::nullopt);
  EXPECT_EQ(read_free_integer(in), 3);
  EXPECT_EQ(read_free_real(in), -25.0);  // a last line without its end of line
  EXPECT_EQ(read_free_real(in), std::nullopt);
}

TEST(FreeReader, BlankLinesAreSkipped) {
  // As at a console where Enter alone keeps the read waiting.
  std::istringstream in("\n   \n\t\r\n4\n");
  EXPECT_EQ(read_free_integer(in), 4);
}

TEST(FreeReader, EndOfInputGivesNoValue) {
  std::istringstream empty("");
  EXPECT_EQ(read_free_real(empty), std::nullopt);
  std::istringstream only_blanks("  \n\n");
  EXPECT_EQ(read_free_integer(only_blanks), std::nullopt);
}

}  // namespace
}  // namespace slurox::output

/*
 * Pins, column by column, the text of two record writers: write_record, which lays values out by a
 * Fortran-style field list, and write_free, which picks the form from the value itself. The tests
 * write to string streams and compare exact text, because blanks, tabs and the closing CR LF are
 * part of the result.
 */
#include "output/record_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace {

using slurox::output::FieldList;
using slurox::output::write_free;
using slurox::output::write_record;

constexpr double kInf = std::numeric_limits<double>::infinity();

template <class... Values>
std::string formatted(const FieldList& layout, Values... values) {
  std::ostringstream out;
  write_record(out, layout, {values...});
  return out.str();
}

// One numeric field, one value: the text of the field without the record end.
struct FieldCase {
  const char* name;
  std::string text;
  std::string expected;
};

// Strips the record end after checking it. A failure of that check is reported without the case
// name, because the texts are made while the table is still being built.
std::string one(const FieldList& layout, double x) {
  std::string s = formatted(layout, x);
  EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
  return s.substr(0, s.size() - 2);
}

constexpr FieldList kE10_3{"(E10.3)"};
// 0.123E+02 takes nine columns, so in eight the leading zero goes and .123E+02 just fits; a minus
// sign then has no room and the field fills with asterisks.
constexpr FieldList kE8_3{"(E8.3)"};
// With a three-digit exponent the letter gives way to the sign: 1.5e-120 is 0.15 x 10^-119,
// written 0.1500-119.
constexpr FieldList kE12_4{"(E12.4)"};
constexpr FieldList kF10_4{"(F10.4)"};
constexpr FieldList kF5_4{"(F5.4)"};
constexpr FieldList kF10_2{"(F10.2)"};
// The fixed form keeps the last four columns blank, leaving six for the number: 1.5000 fits,
// -2.5000 needs seven. The form follows the value rounded to five digits: 99999.7 becomes 100000
// and goes to E, 99999.4 stays fixed.
constexpr FieldList kG10_5{"(G10.5)"};
constexpr FieldList kG15_4{"(G15.4)"};
constexpr FieldList kG14_6{"(G14.6)"};
constexpr FieldList kI4{"(I4)"};

TEST(RecordWriterFields, TableOfFieldTexts) {
  const FieldCase cases[] = {
      {"E10.3 of 12.345", one(kE10_3, 12.345), " 0.123E+02"},
      {"E10.3 negative small", one(kE10_3, -1.23e-4), "-0.123E-03"},
      {"E8.3 no room for the zero", one(kE8_3, 12.345), ".123E+02"},
      {"E8.3 negative too wide", one(kE8_3, -12.345), "********"},
      {"E10.3 rounding raises the exponent", one(kE10_3, 0.99996), " 0.100E+01"},
      {"E12.4 three-digit exponent drops the letter", one(kE12_4, 1.5e-120), "  0.1500-119"},
      {"E12.4 large three-digit exponent", one(kE12_4, -2.5e200), " -0.2500+201"},
      {"E12.4 zero", one(kE12_4, 0.0), "  0.0000E+00"},
      {"F10.4 of 0.5", one(kF10_4, 0.5), "    0.5000"},
      {"F5.4 drops the zero", one(kF5_4, 0.5), ".5000"},
      {"F10.4 too wide", one(kF10_4, 123456.0), "**********"},
      {"F10.4 negative", one(kF10_4, -3.14159), "   -3.1416"},
      {"F10.4 zero", one(kF10_4, 0.0), "    0.0000"},
      {"F10.2 rounds half away at exact binary", one(kF10_2, 2.375), "      2.38"},
      {"G10.5 below 0.1 is E10.5 without zero", one(kG10_5, 0.05), ".50000E-01"},
      {"G10.5 of 1.5", one(kG10_5, 1.5), "1.5000    "},
      {"G10.5 rounding up to 10^6 goes to E", one(kG10_5, 99999.7), ".10000E+06"},
      {"G10.5 just below 10^5 stays fixed", one(kG10_5, 99999.4), "99999.    "},
      {"G10.5 rounding up to 0.1 stays fixed", one(kG10_5, 0.0999996), ".10000    "},
      {"G10.5 just below 0.1 goes to E", one(kG10_5, 0.0999994), ".99999E-01"},
      {"G10.5 zero", one(kG10_5, 0.0), "0.0000    "},
      {"G10.5 negative fixed part too wide", one(kG10_5, -2.5), "******    "},
      {"G15.4 negative fixed fits", one(kG15_4, -12.5), "     -12.50    "},
      {"G10.5 negative exponent form does not fit", one(kG10_5, -0.05), "**********"},
      {"G15.4 of 12.5", one(kG15_4, 12.5), "      12.50    "},
      {"G15.4 of 1e-4", one(kG15_4, 1.0e-4), "     0.1000E-03"},
      {"G14.6 negative exponent", one(kG14_6, -2.5e-7), " -0.250000E-06"},
      {"Inf", one(kG10_5, kInf), "       Inf"},
      {"-Inf", one(kE12_4, -kInf), "        -Inf"},
      {"NaN", one(kF10_4, std::nan("")), "       NaN"},
      {"I4 negative", one(kI4, -12), " -12"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, c.expected) << c.name;
}

TEST(RecordWriterFields, IntegerFieldTooNarrowIsAsterisks) {
  EXPECT_EQ(formatted(kI4, 12345), "****\r\n");
  EXPECT_EQ(formatted(kI4, 7), "   7\r\n");
}

TEST(RecordWriterRecords, LiteralsKeepTabsAndBlanks) {
  // Commas inside the quotes are text, not field separators.
  constexpr FieldList layout{"(' ',G10.5,' ',F10.4,'\tA1,B1,C,D,Z1')"};
  const std::string s = formatted(layout, 1.5, -0.2);
  EXPECT_EQ(s, " 1.5000     " "   -0.2000" "\tA1,B1,C,D,Z1\r\n");
  // 1 + 10 + 1 + 10 columns come before the tab, hence index 22.
  EXPECT_EQ(s[22], '\t');
  constexpr FieldList blanks{"(2X,I2,3X,'|')"};
  EXPECT_EQ(formatted(blanks, 5), "   5   |\r\n");
}

TEST(RecordWriterRecords, ValuesBeyondTheListStartNewRecordsAndOutputStopsAtTheFirstMissing) {
  constexpr FieldList row{"(I4,5E12.4)"};
  std::ostringstream out;
  // The layout takes six values, so the seventh, the integer 2, meets the I4 again at the start of
  // a second record. That record ends after 7.0, with no padding for the unfilled fields.
  write_record(out, row, {1, 1.0, 2.0, 3.0, 4.0, 5.0, 2, 6.0, 7.0});
  EXPECT_EQ(out.str(),
            "   1  0.1000E+01  0.2000E+01  0.3000E+01  0.4000E+01  0.5000E+01\r\n"
            "   2  0.6000E+01  0.7000E+01\r\n");

  // Literals before the first field without a value are still written.
  constexpr FieldList labelled{"(' A = ',G10.5,' B = ',G10.5,' end')"};
  EXPECT_EQ(formatted(labelled, 2.0), " A = 2.0000     B = \r\n");
  std::ostringstream none;
  write_record(none, labelled, {});
  EXPECT_EQ(none.str(), " A = \r\n");
}

TEST(RecordWriterFree, TextsNumbersAndSeparation) {
  std::ostringstream out;
  write_free(out, {"E0 = ", 0.05});
  EXPECT_EQ(out.str(), " E0 =   5.000000000000000E-002\r\n");

  std::ostringstream joined;
  // Adjacent texts join without a blank, and the gap before a number is the padding of its own
  // field; a text after a number gets one blank.
  write_free(joined, {"AB", "CD", 12, "X", -1.5});
  EXPECT_EQ(joined.str(), " ABCD          12 X  -1.50000000000000     \r\n");
}

TEST(RecordWriterFree, RealForms) {
  struct Case {
    double x;
    const char* expected;  // the 24 columns
  };
  // 0.5 and 999999999999999 take the fixed form, 15 digits and five closing blanks; 0.05, 1e15 and
  // zero take the exponent form. G10.5 differs here: it keeps zero fixed.
  const Case cases[] = {
      {0.05, "  5.000000000000000E-002"},
      {-0.05, " -5.000000000000000E-002"},
      {0.0, "  0.000000000000000E+000"},
      {0.5, "  0.500000000000000     "},
      {10.000000474974513, "   10.0000004749745     "},
      {-123.25, "  -123.250000000000     "},
      {1.0e15, "  1.000000000000000E+015"},
      {999999999999999.0, "   999999999999999.     "},
      {2.5e-300, "  2.500000000000000E-300"},
      {kInf, "                     Inf"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    write_free(out, {c.x});
    EXPECT_EQ(out.str(), std::string(" ") + c.expected + "\r\n") << c.x;
  }
}

TEST(RecordWriterFree, IntegersAreTwelveWideAndLongRecordsAreNotWrapped) {
  std::ostringstream out;
  write_free(out, {"TOTAL NUMBER OF NODES\t    = ", 501});
  EXPECT_EQ(out.str(), " TOTAL NUMBER OF NODES\t    =          501\r\n");

  const std::string long_text(700, 'A');
  std::ostringstream wide;
  // The view only refers to long_text, so the string has to outlive the call.
  write_free(wide, {std::string_view(long_text)});
  EXPECT_EQ(wide.str(), " " + long_text + "\r\n");
}

}  // namespace

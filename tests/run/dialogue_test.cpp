// The dialogue of a run: the echo file "input" and the console lines, byte for
// byte, the rewrites of the caller's inputs, and the refusals.
//
// Every expected record is assembled by hand from its field list: G10.5 is
// F6.(5-k) and four blanks for 0.1 <= |x| < 10^5 (k the decimal exponent of
// 0.d1d2... x 10^k), E10.5 otherwise, which leaves no room for a leading zero;
// F10.4 keeps its zero; I2 and I4 right-justify; a tab is byte 9; a record ends
// with CR LF. Console lines are free-form: one blank, then the text.

#include "run/dialogue.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/run_stop.h"

namespace slurox::run_control {
namespace {

const std::string kTab = "\t";
// Keeps padding as a number that can be checked against the field list, where a typed run of 27
// spaces could not be counted by eye.
std::string blanks(std::size_t n) { return std::string(n, ' '); }

// Fields of values that recur.
const std::string kG0 = "0.0000    ";   // G10.5 of 0: fixed-point F6.4
const std::string kF0 = "    0.0000";   // F10.4 of 0
const std::string kG15Zero = blanks(4) + "0.00000" + blanks(4);  // G15.6 of 0: F11.5

// Base case that the tests copy and then alter in a few fields. It is accepted as it stands, so a
// stop after a change comes from that change. typical_echo() spells out the same numbers as text,
// so a new value here needs a new field there.
RunInputs typical_inputs() {
  RunInputs in;
  in.A1 = 2.5;
  in.B1 = -0.2;
  in.Z1 = 0.05;
  // Has more digits than the field holds, so the echo must round: 1.234567e-5 is 0.1234567 x 10^-4
  // and is written as .12346E-04.
  in.C = 1.234567e-5;
  in.D = 4.0;
  in.GS = 2.65;
  in.GW = 9.81;
  in.H0 = 10.0;
  // Goes in as 2 and comes back as 3. The echo record shows the 2, because it holds the code as
  // given.
  in.top_code = 2;
  in.bottom_code = 1;
  in.ME = 0.5;
  in.starting_time = 0.0;
  in.MAXDT = 50.0;
  in.desiccation_code = 2;
  in.staged_filling_code = 2;
  // Splits OPT: the first four entries are echoed and kept, and the entries from index 4 on must
  // come back as -1.
  in.NO = 4;
  in.OPT = {};
  // The four times increase strictly and lie after starting_time, as the dialogue demands. They
  // also step through the forms of G10.5: 10, 100 and 1000 lose one decimal each, and 123456 is
  // past 10^5 and takes the exponent form.
  in.OPT[0] = 10.0;
  in.OPT[1] = 100.0;
  in.OPT[2] = 1000.0;
  in.OPT[3] = 123456.0;
  for (std::size_t i = 4; i < 50; ++i) in.OPT[i] = 7.0;  // stale entries the dialogue clears
  in.continue_code = 2;
  return in;
}

// The echo file in the groups of records that the variants change.
struct Echo {
  // One vector for each group, so that a case can replace a group without touching its neighbours.
  // The typical case has 1 + 1 + 3 + 1 + 2 + 1 + 8 + 2 = 19 records. They are stored without their
  // CR LF.
  std::vector<std::string> constants, desiccation, soil, staged, top, bottom, times, status;

  std::vector<std::string> lines() const {
    std::vector<std::string> all;
    // This order is the order of the records in the file. text() and the cut made by
    // Refusal::records both depend on it, so a group moved here shifts the counts of the refusals.
    for (const auto* group : {&constants, &desiccation, &soil, &staged, &top, &bottom, &times,
                              &status}) {
      all.insert(all.end(), group->begin(), group->end());
    }
    return all;
  }
  std::string text() const {
    std::string all;
    // The line end is added here and not in lines(), which leaves lines() in the same form as the
    // output of records() so that the two can be compared directly.
    for (const std::string& line : lines()) all += line + "\r\n";
    return all;
  }
};

// The argument is the finished two-character field, such as " 2" or "-1". The record helpers do no
// formatting of their own, so the expected widths stay visible in the tests.
std::string top_code_record(const std::string& i2) { return i2 + "\t\tTOP BOUNDARY CONDITION"; }
// A real value is preceded by one blank, while the code records start directly with their integer
// field.
std::string top_value_record(const std::string& g10) {
  return " " + g10 + "\tTOP BOUNDARY CONDITION VALUES";
}
// One tab and eight blanks, not the two tabs of the top record. The two can look alike on a screen
// but differ in bytes, and the echo is compared byte for byte.
std::string bottom_code_record(const std::string& i2) {
  return i2 + kTab + blanks(8) + "BOTTOM BOUNDARY CONDITION";
}
// The bottom value has a field 15 wide with six significant digits, against 10 and five for the
// top value, so the same number reads differently in the two records.
std::string bottom_value_record(const std::string& g15) {
  return " " + g15 + "\tBOTTOM BOUNDARY CONDITION VALUES";
}
std::string desiccation_record(const std::string& i2) {
  return i2 + "\t\t3-D DESSICATION STATUS";
}
std::string staged_record(const std::string& i2) { return i2 + "\t\tSTAGE FILLING STATUS"; }
std::string output_time_record(const std::string& g10) {
  return " " + g10 + "\tSPECIFIED TIME FOR OUTPUT";
}
std::string output_count_record(const std::string& i4) {
  return i4 + kTab + blanks(8) + "NUMBER OF OUTPUT FILES";
}
std::string stage_count_record(const std::string& i4) {
  return i4 + "\tNUMBER OF FILLING STAGES";
}
std::string status_record(const std::string& i2) {
  return i2 + kTab + blanks(8) + "INITIAL STATUS";
}
// Three blanks separate the count from its label here, with no tab.
std::string pair_count_record(const std::string& i4) {
  return i4 + "   NUMBER OF NODAL VOID RATIO-ELEVATION";
}

// The four crust records with every constant 0.0.
std::vector<std::string> zero_crust_records() {
  // The cases that ask for these records do not set the crust constants, hence the zeros. The
  // first record pairs a G10.5 field with an F10.4 field; the last two have five blanks where the
  // first two have a tab.
  return {
      " " + kG0 + " " + kF0 + "\tA2,B2:3-D SHRINKAGE PARAMETERS",
      " " + kG0 + " " + kG0 + " " + kG0 + " " + kG0 + "\tCRACKING FUNCTION PARAMETERS, a,b,c,d",
      " " + kG0 + blanks(5) + "CRACK-WALL LOSS PARAMETER",
      " " + kG0 + blanks(5) + "CRUST VOID RATIO",
  };
}

// The expected echo for typical_inputs(). Variants and refusals start from it and replace the
// groups they affect.
Echo typical_echo() {
  Echo e;
  // A1 2.5 (k 1: F6.4), B1 -0.2 (F10.4), C 1.234567e-5 (0.12346E-04), D 4
  // (k 1), Z1 0.05 (0.50000E-01).
  e.constants = {" " + std::string("2.5000    ") + " " + "   -0.2000" + " " + ".12346E-04" + " " +
                 "4.0000    " + " " + ".50000E-01" + "\tA1,B1,C,D,Z1"};
  e.desiccation = {desiccation_record(" 2")};
  e.soil = {
      " 2.6500    \tSPECIFIC GRAVITY OF SOLIDS",
      " 9.8100    \tUNIT WEIGHT OF WATER",
      " 10.000    \tINITIAL HEIGHT OF SOIL",  // k 2: F6.3
  };
  e.staged = {staged_record(" 2")};
  // typical_inputs() sets no surcharge, so the value record shows 0. The code is the 2 that was
  // given, not the 3 it is rewritten to.
  e.top = {top_code_record(" 2"), top_value_record(kG0)};
  // An impervious bottom has no value to show, so its code record stands alone.
  e.bottom = {bottom_code_record(" 1")};
  // The refusals address this group by index: times[2] is the count, times[3] to times[6] are the
  // output times and times[7] is the maximum interval. Inserting a record here means adjusting
  // those indices.
  e.times = {
      ".50000    \tMINIMUM VOID RATIO",  // k 0: F6.5 has no room for the zero; no leading blank
      " " + kG0 + "\tSTARTING TIME",
      output_count_record("   4"),
      output_time_record("10.000    "),
      output_time_record("100.00    "),   // k 3: F6.2
      output_time_record("1000.0    "),   // k 4: F6.1
      output_time_record(".12346E+06"),   // k 6 > 5: exponent form, rounded
      " 50.000    \tMAXIMUM TIME INTERVAL",
  };
  // A new column ends with its number of nodes. A continued run has the count of pairs in that
  // place.
  e.status = {status_record(" 2"), "  51" + blanks(12) + "NUMBER OF NODE"};
  return e;
}

struct Outcome {
  // The copy that the dialogue worked on, so its rewrites can be read here while the caller's own
  // object stays as it was.
  RunInputs inputs;
  // Filled when run_dialogue returns. After a stop it still holds its initial values and says
  // nothing about the input.
  RunParameters parameters;
  std::string console;
  std::string echo;
  // Empty when the dialogue ran to its end, otherwise the kind carried by the RunStop.
  std::optional<StopKind> stop;
};

// Runs the dialogue once on string streams. The inputs come in by value, so a test can keep using
// its own object, for example as the expected values. An exception other than RunStop is not
// caught and fails the test.
Outcome run(RunInputs inputs, const std::string& console_input = "") {
  Outcome out{inputs, {}, {}, {}, std::nullopt};
  std::ostringstream console;
  std::ostringstream echo;
  std::istringstream console_in(console_input);
  try {
    out.parameters = run_dialogue(out.inputs, {console, echo, console_in});
  } catch (const RunStop& stop) {
    out.stop = stop.kind();
  }
  // Both texts are collected after the try block, so what was written before a stop is kept. The
  // refusal tests rest on this.
  out.console = console.str();
  out.echo = echo.str();
  return out;
}

// Splits a text into its records, each of which must end with CR LF.
std::vector<std::string> records(const std::string& text) {
  // Empty text gives no records. The pieces are returned without their CR LF.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      // An unfinished last record is reported as a failure and left out of the result, and the
      // loop ends because there is no further line end to search for.
      ADD_FAILURE() << "record without CR LF: " << text.substr(start);
      break;
    }
    const std::string line = text.substr(start, end - start);
    // The search for CR LF steps over a lone line feed, which would otherwise hide inside a
    // record.
    EXPECT_EQ(line.find('\n'), std::string::npos) << "bare line feed in " << line;
    lines.push_back(line);
    // Skips the two bytes of the line end. When they were the last bytes, start equals the size
    // and the loop stops, so no empty record is added.
    start = end + 2;
  }
  return lines;
}

// Whether run appears in lines as consecutive lines.
bool contains_run(const std::vector<std::string>& lines, const std::vector<std::string>& run) {
  // An empty run counts as found. Variants that expect no particular console lines pass through
  // here.
  if (run.empty()) return true;
  // The sum on the left avoids lines.size() - run.size(), which is unsigned and would wrap to a
  // huge number for a run longer than the text. With 5 lines and a run of 2, i goes from 0 to 3.
  for (std::size_t i = 0; i + run.size() <= lines.size(); ++i) {
    bool all = true;
    for (std::size_t j = 0; j < run.size() && all; ++j) all = lines[i + j] == run[j];
    if (all) return true;
  }
  return false;
}

// Compares complete lines, leading blank included. A prompt that is part of a longer line is not
// found.
bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return contains_run(lines, {line});
}

// Compares the entire text rather than split records, so line ends and the order of the records
// are covered too.
TEST(Dialogue, TypicalNewColumnEcho) {
  const Outcome out = run(typical_inputs());
  ASSERT_FALSE(out.stop.has_value());
  EXPECT_EQ(out.echo, typical_echo().text());
}

// Fixes the complete sequence of prompts. The other tests look for short runs of lines or for the
// last one.
TEST(Dialogue, TypicalNewColumnConsole) {
  const Outcome out = run(typical_inputs());
  const std::vector<std::string> expected = {
      " SPECIFY THE CONSTANTS OF THE 1-D" + blanks(27) + "COMPRESSION CONSTITUTIVE EQUATION.",
      " A1=?, B1=?, C=?, D=?, Z1=?",
      " IS THE 3-D DESSICATION CONSIDERED IN THIS CASE?",
      " YES=1,NO=2",
      " SPECIFY SPECIFIC GRAVITY OF SOLIDS, GS=?",
      " SPECIFY THE UNIT WEITHT OF WATER, GW=?",
      " SPECIFY INITIAL HEIGHT OF SLURRY, H0=?",
      " IS STAGED FILLING PROCESS CONSIDERED ON TOP?",
      " YES=1,NO=2",
      " SPECIFY THE BOUNDARY CONDITION AT TOP.",
      " \t1= EVAPORATION RATE (UNIT IN VELOCITY)",
      " \t2= SURCHARGE (UNIT IN STRESS)",
      " SPECIFY THE SURCHARGE LOADING, LT=?",
      " SPECIFY THE BOUNDARY CONDITION AT BOTTOM.",
      "     1= IMPERVIOUS BOUNDARY (VELOCITY=0)",
      "     2= PRESSURE HEAD AT BOTTOM",
      "     3= PERVIOUS BOUNDARY",
      "     4= VELOCITY (NON-ZERO VELOCITY)",
      " SPECIFY THE MINIMUM VOID RATIO, ME=?",
      " SPECIFY THE STARTING TIME",
      " SPECIFY THE NUMBER OF THE OUTPUT TIMES, NO=?",
      " MAXIMUM=50",
      " SPECIFY THE TIMES OF OUTPUT FILES, OPT=?",
      " (IN ASSENDING ORDER)",
      " SPECIFY THE MAXIMUM TIME INTERVAL, MAXDT=?",
      " CONTINUE THE PROCESS OF LAST RUN?",
      " 1=YES,2=NO",
  };
  EXPECT_EQ(records(out.console), expected);
  // Checks the expectation itself, not the dialogue: one leading blank and 93 characters of text.
  // A miscounted blanks(27) shows up here.
  EXPECT_EQ(expected[0].size(), 1U + 93U);
}

// Follows values from the inputs to the parameters: what is rewritten in both, what is dropped
// because the boundary code does not use it, and what passes through unchanged. The comparisons
// are exact, since a copied double has no rounding to allow for.
TEST(Dialogue, RewritesAndFixedValues) {
  RunInputs in = typical_inputs();
  in.VT = 0.25;  // a velocity is not read for a surcharged top
  in.HB = 2.0;   // nor a pressure head for an impervious bottom
  in.VB = 0.125;
  const Outcome out = run(in);
  ASSERT_FALSE(out.stop.has_value());

  // The new code is written back to the inputs as well as to the parameters, so a second call with
  // the same object starts from 3. The variant with top 3 shows that it then stays 3.
  EXPECT_EQ(out.inputs.top_code, 3);  // a head of water at the top becomes a surcharge
  EXPECT_EQ(out.parameters.boundary.top_code, 3);
  EXPECT_EQ(out.parameters.boundary.bottom_code, 1);
  EXPECT_EQ(out.parameters.boundary.VT, 0.0);
  EXPECT_EQ(out.parameters.boundary.HT, 0.0);
  EXPECT_EQ(out.parameters.boundary.VB, 0.0);
  EXPECT_EQ(out.parameters.boundary.HB, 0.0);
  EXPECT_EQ(out.parameters.boundary.WADD, 0.0);

  // OPT is checked over its full length. The four given times survive, and the stale 7.0 entries
  // become -1 in the inputs as well as in the parameters.
  for (std::size_t i = 0; i < 50; ++i) {
    const double expected = i < 4 ? typical_inputs().OPT[i] : -1.0;
    EXPECT_EQ(out.inputs.OPT[i], expected) << "OPT(" << i + 1 << ")";
    EXPECT_EQ(out.parameters.OPT[i], expected) << "OPT(" << i + 1 << ")";
  }

  // The tolerances start from the single-precision 1e-20 at every call.
  const double single_1e20 = static_cast<double>(1.0e-20F);
  // A float widened to double keeps its rounding error, so this value differs from the double
  // 1.0e-20. An exact comparison with 1.0e-20 would fail.
  EXPECT_EQ(out.parameters.ERROR, single_1e20);
  EXPECT_EQ(out.parameters.ERROR1, single_1e20);
  // Ties the decimal literal to the widened float. The console test below uses the literal alone.
  EXPECT_EQ(single_1e20, 9.999999682655225e-21);

  EXPECT_EQ(out.parameters.soil.A1, in.A1);
  EXPECT_EQ(out.parameters.soil.B1, in.B1);
  EXPECT_EQ(out.parameters.soil.Z1, in.Z1);
  EXPECT_EQ(out.parameters.soil.C, in.C);
  EXPECT_EQ(out.parameters.soil.D, in.D);
  EXPECT_EQ(out.parameters.soil.GS, in.GS);
  EXPECT_EQ(out.parameters.soil.GW, in.GW);
  EXPECT_EQ(out.parameters.soil.E0, 0.0);  // formed by the set-up
  EXPECT_EQ(out.parameters.H0, in.H0);
  EXPECT_EQ(out.parameters.ME, in.ME);
  EXPECT_EQ(out.parameters.MAXDT, in.MAXDT);
  EXPECT_EQ(out.parameters.starting_time, in.starting_time);
  EXPECT_EQ(out.parameters.NO, 4);
  EXPECT_EQ(out.parameters.continue_code, 2);
  EXPECT_EQ(out.parameters.desiccation_code, 2);
  EXPECT_EQ(out.parameters.staged_filling_code, 2);
}

// A code above 2 makes the dialogue ask for ERROR, ERROR1 and a new code, in that order. The code
// read replaces the given one in the inputs and in the parameters.
TEST(Dialogue, DesiccationCodeAboveTwoReadsTheConsole) {
  RunInputs in = typical_inputs();
  in.desiccation_code = 5;
  // Three lines, one for each value asked for. They show that blanks around a number are accepted
  // and that D marks an exponent like E: 2.5D-7 is read as 2.5e-7.
  const Outcome out = run(in, "  1.0E-6\n2.5D-7  \n 2\n");
  ASSERT_FALSE(out.stop.has_value());
  EXPECT_EQ(out.parameters.ERROR, 1.0e-6);
  EXPECT_EQ(out.parameters.ERROR1, 2.5e-7);
  EXPECT_EQ(out.inputs.desiccation_code, 2);
  EXPECT_EQ(out.parameters.desiccation_code, 2);
  const std::vector<std::string> console = records(out.console);
  // The question about YES=1,NO=2 appears twice on the console. The run of four lines fixes the
  // place: the prompts follow the desiccation question, and with a code of 2 the specific gravity
  // comes next with no crust prompt between.
  EXPECT_TRUE(contains_run(console, {" YES=1,NO=2", " PLEASE ASSIGN THE VALUE OF ERROR.",
                                     " PLEASE ASSIGN THE VALUE OF ERROR1.",
                                     " SPECIFY SPECIFIC GRAVITY OF SOLIDS, GS=?"}));

  // The next call starts again from the default tolerances.
  const Outcome again = run(typical_inputs());
  EXPECT_EQ(again.parameters.ERROR, 9.999999682655225e-21);
  EXPECT_EQ(again.parameters.ERROR1, 9.999999682655225e-21);
}

// Covers the stage table from the inputs to the echo and the parameters, together with the prompts
// that introduce it.
TEST(Dialogue, StageTableWithStagedFilling) {
  RunInputs in = typical_inputs();
  // Allowed with the typical top, which is a surcharge of zero. An evaporating top or a surcharge
  // above zero would stop the run here.
  in.staged_filling_code = 1;
  in.NS = 2;
  in.TBF[0] = 0.0;
  in.TEF[0] = 5.0;
  in.FRH[0] = 0.5;
  // The second stage begins at 5, exactly where the first one ends. Stages that touch are
  // accepted.
  in.TBF[1] = 5.0;
  in.TEF[1] = 10.0;
  in.FRH[1] = 2.0;
  const Outcome out = run(in);
  ASSERT_FALSE(out.stop.has_value());
  Echo expected = typical_echo();
  const std::string label = "\tBEGINNING TIME,ENDING TIME,HEIGHTS OR RATES";
  // The three fields of a stage record follow one another with no blank before or between them.
  // What looks like a gap is the four blanks that end each G10.5 field.
  expected.staged = {staged_record(" 1"), stage_count_record("   2"),
                     kG0 + "5.0000    " + ".50000    " + label,
                     std::string("5.0000    ") + "10.000    " + "2.0000    " + label};
  EXPECT_EQ(out.echo, expected.text());
  EXPECT_EQ(out.parameters.NS, 2);
  // Entries past NS must read -1 in the parameters, as with the output times. With NS = 2 the
  // indices 0 and 1 keep their values and 2 to 49 are cleared.
  for (std::size_t i = 0; i < 50; ++i) {
    const bool given = i < 2;
    EXPECT_EQ(out.parameters.TBF[i], given ? in.TBF[i] : -1.0) << i;
    EXPECT_EQ(out.parameters.TEF[i], given ? in.TEF[i] : -1.0) << i;
    EXPECT_EQ(out.parameters.FRH[i], given ? in.FRH[i] : -1.0) << i;
  }
  const std::vector<std::string> console = records(out.console);
  // The run starts at the prompt for the number of stages, so these lines must follow it directly
  // and in this order.
  EXPECT_TRUE(contains_run(console, {
      " SPECIFY THE NUMBER OF FILLING STAGES, NS=?",
      " SPECIFY THE PERIODS AND FILLING TYPES ON TOP,",
      " TBF=?, TEF=?, FRH=?",
      "  -TIMES MUST BE CONSISTENT WITH STARTING TIME",
      "  -FILLING TYPES MUST BE IN TERMS OF THE SOIL NOMINAL" + blanks(9) +
          "RATES OR HEIGHTS WITH E0 VOID RATIO",
      " MAXIMUM PAIRS=50",
      " FORMAT:",
      " BEGINNING TIME, ENDING TIME, HEIGHTS OR RATES",
  }));
}

// A variant of the typical column: what it changes in the inputs, in the echo
// and in the codes, and console lines it must bring (consecutive) or not.
struct Variant {
  const char* name;
  std::function<void(RunInputs&)> change;
  // Edits the typical echo in place. Groups that it leaves alone must come out unchanged.
  std::function<void(Echo&)> expect;
  // The three codes default to what the typical inputs end with, where top code 2 has become 3.
  // The rows are filled by position, so a row that gives console lines must write out the codes
  // before them.
  std::int32_t top_after = 3;
  std::int32_t bottom_after = 1;
  std::int32_t desiccation_after = 2;
  // Must appear as one unbroken run, so the order and the absence of lines in between are tested
  // too.
  std::vector<std::string> console_has = {};
  std::vector<std::string> console_lacks = {};
  // Text for the console stream. It matters for the rows with a desiccation code above 2, where
  // the dialogue reads three lines.
  std::string console_input = {};
};

// These prompts tell which boundary value was asked for. A row names the one it expects and lists
// the others as lines that must be missing.
const std::string kSurchargePrompt = " SPECIFY THE SURCHARGE LOADING, LT=?";
const std::string kTopVelocityPrompt = " SPECIFY THE VELOCITY AT TOP, VT=?";
const std::string kBottomVelocityPrompt = " SPECIFY THE VELOCITY AT BOTTOM, VB=?";
const std::string kHeadPrompt = " SPECIFY THE PRESSURE HEAD OF WATER AT BOTTOM, HB=?";
// The crust questions as one block. Rows that expect it require the six lines to be consecutive;
// the row that expects none looks for the first line alone.
const std::vector<std::string> kCrustPrompts = {
    " SPECIFY THE CONSTANTS OF THE 3-D" + blanks(28) + "SHRINKAGE CONSITUTIVE EQUATION.",
    " A2=?, B2=?",
    " SPECIFY THE CONSTANTS OF THE CRACKING FUNCTION.",
    " a=?, b=?, c=?, d=?",
    " SPECIFY THE CRACK-WALL LOSS PARAMETER, ETA=?",
    " SPECIFY THE CRUST VOID RATIO, CV=?",
};

// Each row changes a few inputs and states the full effect: the echo, the three codes after the
// call, and console lines that must or must not appear.
TEST(Dialogue, VariantsOfTheTypicalColumn) {
  const Variant variants[] = {
      {"desiccation 1: the crust records, all 0.0",
       [](RunInputs& in) { in.desiccation_code = 1; },
       [](Echo& e) {
         e.desiccation = {desiccation_record(" 1")};
         for (const std::string& r : zero_crust_records()) e.desiccation.push_back(r);
       },
       3, 1, 1, kCrustPrompts},
      {"desiccation 5, console gives 2: echo keeps 5, no crust records",
       [](RunInputs& in) { in.desiccation_code = 5; },
       [](Echo& e) { e.desiccation = {desiccation_record(" 5")}; }, 3, 1, 2,
       {" PLEASE ASSIGN THE VALUE OF ERROR.", " PLEASE ASSIGN THE VALUE OF ERROR1."},
       {kCrustPrompts[0]}, "1e-6\n1e-6\n2\n"},
      {"desiccation 5, console gives 1: crust records follow",
       [](RunInputs& in) { in.desiccation_code = 5; },
       [](Echo& e) {
         // The record shows 5 although the console later gives 1, because it is written before the
         // console is read. The crust records then follow the code that was read.
         e.desiccation = {desiccation_record(" 5")};
         for (const std::string& r : zero_crust_records()) e.desiccation.push_back(r);
       },
       3, 1, 1, kCrustPrompts, {}, "1e-6\n1e-6\n1\n"},
      {"desiccation 1 with staged filling: reported, the run goes on",
       [](RunInputs& in) {
         // This combination prints an error but does not stop the run. The run of console lines
         // goes on to the prompt for NS to prove it.
         in.desiccation_code = 1;
         in.staged_filling_code = 1;
       },
       [](Echo& e) {
         e.desiccation = {desiccation_record(" 1")};
         for (const std::string& r : zero_crust_records()) e.desiccation.push_back(r);
         // NS is left unset and echoes as 0. No stages are needed here because H0 is 10, so the
         // column has a height without them.
         e.staged = {staged_record(" 1"), stage_count_record("   0")};
       },
       3, 1, 1,
       {" YES=1,NO=2", " ERROR!", " -DESSICATION IS NOT ALLOWED IN STAGED FILLING PROCESS-",
        " PLEASE SEE THE USER'S MANUAL FOR SOLUTION!",
        " SPECIFY THE NUMBER OF FILLING STAGES, NS=?"}},
      {"top 3 (what a call leaves for 2): surcharge, stays 3",
       [](RunInputs& in) {
         // Sets VT as well as LT, so the value record proves which of the two was used: 3.0000 is
         // the surcharge, 0.25 would be the velocity.
         in.top_code = 3;
         in.LT = 3.0;
         in.VT = 0.25;
       },
       [](Echo& e) { e.top = {top_code_record(" 3"), top_value_record("3.0000    ")}; }, 3, 1, 2,
       {kSurchargePrompt}, {kTopVelocityPrompt}},
      {"top 1: velocity, carries VT and not LT",
       [](RunInputs& in) {
         // The same LT and VT as in the row above, with the opposite outcome: the record must show
         // .25000.
         in.top_code = 1;
         in.LT = 3.0;
         in.VT = 0.25;
       },
       [](Echo& e) { e.top = {top_code_record(" 1"), top_value_record(".25000    ")}; }, 1, 1, 2,
       {kTopVelocityPrompt}, {kSurchargePrompt}},
      {"bottom 4: velocity, becomes 1, carries VB and not HB",
       [](RunInputs& in) {
         // The code comes back as 1 while the echo keeps the 4. HB is set too, so that a mix-up
         // would show 2 in place of 0.125.
         in.bottom_code = 4;
         in.VB = 0.125;
         in.HB = 2.0;
       },
       [](Echo& e) {
         // G15.6 of 0.125: k 0, F11.6
         e.bottom = {bottom_code_record(" 4"), bottom_value_record("   0.125000    ")};
       },
       3, 1, 2, {kBottomVelocityPrompt}, {kHeadPrompt}},
      {"bottom 3: pervious, no value record", [](RunInputs& in) { in.bottom_code = 3; },
       [](Echo& e) { e.bottom = {bottom_code_record(" 3")}; }, 3, 3, 2,
       {}, {kHeadPrompt, kBottomVelocityPrompt}},
      {"bottom 2: pressure head, carries HB and not VB",
       [](RunInputs& in) {
         // Keeps its code, unlike bottom 4. VB is set as a decoy in the same way.
         in.bottom_code = 2;
         in.VB = 0.125;
         in.HB = 2.0;
       },
       [](Echo& e) {
         // G15.6 of 2: k 1, F11.5
         e.bottom = {bottom_code_record(" 2"), bottom_value_record("    2.00000    ")};
       },
       3, 2, 2, {kHeadPrompt}, {kBottomVelocityPrompt}},
      {"NO = 0: no output-time records", [](RunInputs& in) { in.NO = 0; },
       [](Echo& e) {
         // The interval record follows the count directly. The group is rebuilt because the four
         // output-time records drop out of its middle.
         e.times = {".50000    \tMINIMUM VOID RATIO", " " + kG0 + "\tSTARTING TIME",
                    output_count_record("   0"), " 50.000    \tMAXIMUM TIME INTERVAL"};
       }},
      {"continued run: the count of pairs",
       [](RunInputs& in) {
         // The inputs keep a view of the pairs and do not own them, so the arrays must outlive
         // this function. They are static for that reason. The last void ratio, -0.5, is accepted
         // because the limit is -1.
         static const double z[] = {0.0, 0.5, 1.0};
         static const double e[] = {3.0, 2.5, -0.5};
         in.continue_code = 1;
         in.ND = 3;
         in.H0 = 0.0;  // a continued run takes its height from the pairs
         in.given_ZNODE = z;
         in.given_ERATIO = e;
       },
       [](Echo& e) {
         // back() is the height record, the last of the soil group. H0 = 0 is echoed as given even
         // though the run goes on.
         e.soil.back() = " " + kG0 + "\tINITIAL HEIGHT OF SOIL";
         e.status = {status_record(" 1"), pair_count_record("   3")};
       },
       3, 1, 2,
       {" SPECIFY THE NUMBER OF NODAL VOID RATIO-ELEVATION, ND=?",
        " INPUT THE VOID RATIOS AND ELEVATIONS"}},
  };
  for (const Variant& v : variants) {
    // Adds the name of the row to a failure message, since the line number is the same for each
    // row.
    SCOPED_TRACE(v.name);
    RunInputs in = typical_inputs();
    v.change(in);
    Echo expected = typical_echo();
    if (v.expect) v.expect(expected);
    const Outcome out = run(in, v.console_input);
    // Ends the whole test when it fails, so the rows after a stopped one are not run.
    ASSERT_FALSE(out.stop.has_value());
    EXPECT_EQ(out.echo, expected.text());
    EXPECT_EQ(out.inputs.top_code, v.top_after);
    EXPECT_EQ(out.parameters.boundary.top_code, v.top_after);
    EXPECT_EQ(out.inputs.bottom_code, v.bottom_after);
    EXPECT_EQ(out.parameters.boundary.bottom_code, v.bottom_after);
    EXPECT_EQ(out.inputs.desiccation_code, v.desiccation_after);
    const std::vector<std::string> console = records(out.console);
    EXPECT_TRUE(contains_run(console, v.console_has));
    for (const std::string& line : v.console_lacks) EXPECT_FALSE(contains(console, line)) << line;
  }
}

// The variants check the boundary values as text in the echo; this test checks them as numbers in
// the parameters. Both values of each boundary are set, so the unused one must be cleared rather
// than happen to be zero.
TEST(Dialogue, BoundaryValuesFollowTheCodes) {
  // A velocity top keeps VT and drops LT; a velocity bottom keeps VB and drops
  // HB; a pressure-head bottom the other way round.
  RunInputs in = typical_inputs();
  in.top_code = 1;
  in.VT = 0.25;
  in.LT = 3.0;
  in.bottom_code = 4;
  in.VB = 0.125;
  in.HB = 2.0;
  Outcome out = run(in);
  EXPECT_EQ(out.parameters.boundary.VT, 0.25);
  EXPECT_EQ(out.parameters.boundary.LT, 0.0);
  EXPECT_EQ(out.parameters.boundary.VB, 0.125);
  EXPECT_EQ(out.parameters.boundary.HB, 0.0);

  // The second call uses the same object. run() took a copy, so VT, LT, VB and HB still hold their
  // values and only the codes change.
  in.top_code = 2;
  in.bottom_code = 2;
  out = run(in);
  EXPECT_EQ(out.parameters.boundary.VT, 0.0);
  EXPECT_EQ(out.parameters.boundary.LT, 3.0);
  EXPECT_EQ(out.parameters.boundary.VB, 0.0);
  EXPECT_EQ(out.parameters.boundary.HB, 2.0);
}

// Input the dialogue refuses: the echo holds the records up to the one that
// shows the refused value, and the console ends with the message.
struct Refusal {
  const char* name;
  std::function<void(RunInputs&)> change;
  std::function<void(Echo&)> expect;  // the echo as it would be without the stop
  // Counts the records including the one that shows the refused value. For GW it is 4: the
  // constants, the desiccation code, the specific gravity and the unit weight. Records after that
  // point in the expected echo are not compared.
  std::size_t records;                // how many of its records were written
  // Compared as a prefix, so a row may leave out the printed value. Where an integer is included
  // it is right-justified in 12 columns: 11 blanks and 0, or 10 blanks and -7.
  std::string message;                // the start of the last console line
  std::string console_input = {};
};

// A NaN makes every ordered comparison false, so a check for values at or below zero would let it
// pass. The range check has to demand a positive value instead.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::function<void(Echo&)> constants_with(const std::string& a1, const std::string& b1,
                                          const std::string& c, const std::string& z1) {
  // Captures copies of the strings. The returned function runs later, in the loop over the table,
  // when temporaries passed as arguments are gone; references would dangle. D is fixed at its
  // typical value because no row changes it.
  return [=](Echo& e) {
    e.constants = {" " + a1 + " " + b1 + " " + c + " " + "4.0000    " + " " + z1 +
                   "\tA1,B1,C,D,Z1"};
  };
}

// The seven blanks are part of a single console line, so the message is expected unbroken.
const std::string kEvaporationStop =
    " EVAPORATION ON TOP BOUNDARY IS NOT ACCEPTABLE IN" + blanks(7) + "STAGE FILLING PROCESS!!";
const std::string kSurchargeStop =
    " ONLY ZERO SURCHARGE IS ACCEPTABLE IN STAGE FILLING" + blanks(11) + "PROCESS!!!";

// The echo for staged filling with NS left at 0. It gives the staged group two records in place of
// one, so the top code becomes record 8 instead of 7.
void staged_without_stages(Echo& e) { e.staged = {staged_record(" 1"), stage_count_record("   0")}; }

void continued(RunInputs& in, const double* z, const double* e, std::size_t n) {
  in.continue_code = 1;
  // ND stays 3 whatever n is. A span of 2 therefore gives fewer pairs than announced, and rows
  // that test the range of ND overwrite it after the call.
  in.ND = 3;
  in.given_ZNODE = std::span<const double>(z, n);
  in.given_ERATIO = std::span<const double>(e, n);
}

// The rows follow the order in which the dialogue checks its input. A row passes when the stop has
// the right kind, the echo ends at the expected record and the last console line is the message.
TEST(Dialogue, Refusals) {
  // Static arrays, because the inputs refer to them without owning them and because lambdas
  // without captures can then name them.
  static const double rising[] = {0.0, 0.5, 1.0};
  // The last two elevations are equal, the boundary case of the rule that each must lie above the
  // one below it.
  static const double level[] = {0.0, 1.0, 1.0};
  static const double voids[] = {3.0, 2.5, 2.0};
  static const double minus_one[] = {3.0, -1.0, 2.0};
  static const double infinite[] = {3.0, 2.5, std::numeric_limits<double>::infinity()};
  const std::string a1 = "2.5000    ";
  const std::string b1 = "   -0.2000";
  const std::string c = ".12346E-04";
  const std::string z1 = ".50000E-01";
  const Refusal refusals[] = {
      {"A1 zero", [](RunInputs& in) { in.A1 = 0.0; }, constants_with(kG0, b1, c, z1), 1,
       " INVALID A1 (MUST BE POSITIVE AND FINITE), A1 ="},
      {"A1 not a number", [](RunInputs& in) { in.A1 = kNaN; },
       constants_with("       NaN", b1, c, z1), 1, " INVALID A1 (MUST BE POSITIVE AND FINITE)"},
      {"B1 zero", [](RunInputs& in) { in.B1 = 0.0; }, constants_with(a1, kF0, c, z1), 1,
       " INVALID B1 (MUST BE NEGATIVE AND FINITE), B1 ="},
      {"B1 positive", [](RunInputs& in) { in.B1 = 0.1; },
       constants_with(a1, "    0.1000", c, z1), 1, " INVALID B1"},
      {"C negative (too wide for G10.5)", [](RunInputs& in) { in.C = -1.0e-5; },
       constants_with(a1, b1, "**********", z1), 1,
       " INVALID C (MUST BE POSITIVE AND FINITE), C ="},
      {"Z1 zero", [](RunInputs& in) { in.Z1 = 0.0; }, constants_with(a1, b1, c, kG0), 1,
       " INVALID Z1 (MUST BE POSITIVE AND FINITE), Z1 ="},
      {"ERROR not a number on the console", [](RunInputs& in) { in.desiccation_code = 5; },
       [](Echo& e) { e.desiccation = {desiccation_record(" 5")}; }, 2,
       " NO VALID VALUE OF ERROR WAS READ FROM THE CONSOLE.", "abc\n1e-6\n2\n"},
      {"console ends before ERROR1", [](RunInputs& in) { in.desiccation_code = 5; },
       [](Echo& e) { e.desiccation = {desiccation_record(" 5")}; }, 2,
       " NO VALID VALUE OF ERROR1 WAS READ FROM THE CONSOLE.", "1e-6\n"},
      {"a real where the code is read", [](RunInputs& in) { in.desiccation_code = 5; },
       [](Echo& e) { e.desiccation = {desiccation_record(" 5")}; }, 2,
       " NO VALID 3-D DESSICATION STATUS WAS READ FROM THE CONSOLE.", "1e-6\n1e-6\n2.5\n"},
      {"desiccation code 0", [](RunInputs& in) { in.desiccation_code = 0; },
       [](Echo& e) { e.desiccation = {desiccation_record(" 0")}; }, 2,
       " INVALID 3-D DESSICATION STATUS (MUST BE 1=YES, 2=NO OR ABOVE 2 TO ASK), CODE =" +
           blanks(11) + "0"},
      {"desiccation code -7", [](RunInputs& in) { in.desiccation_code = -7; },
       [](Echo& e) { e.desiccation = {desiccation_record("-7")}; }, 2,
       " INVALID 3-D DESSICATION STATUS (MUST BE 1=YES, 2=NO OR ABOVE 2 TO ASK), CODE =" +
           blanks(10) + "-7"},
      {"a code from the console that is neither 1 nor 2",
       [](RunInputs& in) { in.desiccation_code = 5; },
       [](Echo& e) { e.desiccation = {desiccation_record(" 5")}; }, 2,
       " INVALID 3-D DESSICATION STATUS READ FROM THE CONSOLE (MUST BE 1=YES OR 2=NO), CODE =" +
           blanks(11) + "3",
       "1e-6\n1e-6\n3\n"},
      {"GW zero", [](RunInputs& in) { in.GW = 0.0; },
       [](Echo& e) { e.soil[1] = " " + kG0 + "\tUNIT WEIGHT OF WATER"; }, 4,
       " INVALID UNIT WEIGHT OF WATER (MUST BE POSITIVE AND FINITE), GW ="},
      {"H0 zero on a new column", [](RunInputs& in) { in.H0 = 0.0; },
       [](Echo& e) { e.soil[2] = " " + kG0 + "\tINITIAL HEIGHT OF SOIL"; }, 5,
       " INVALID INITIAL HEIGHT OF SLURRY (MUST BE POSITIVE AND FINITE), H0 ="},
      {"H0 negative on a new column (too wide for F6.4)", [](RunInputs& in) { in.H0 = -1.0; },
       [](Echo& e) { e.soil[2] = " ******    \tINITIAL HEIGHT OF SOIL"; }, 5,
       " INVALID INITIAL HEIGHT OF SLURRY"},
      {"H0 zero with staged filling but no stage",
       [](RunInputs& in) {
         // Refused at the height record, before the staged code is echoed. The check already takes
         // the stages into account: staged filling excuses H0 = 0 when there is a stage to fill
         // the column, and here NS is 0.
         in.H0 = 0.0;
         in.staged_filling_code = 1;
       },
       [](Echo& e) { e.soil[2] = " " + kG0 + "\tINITIAL HEIGHT OF SOIL"; }, 5,
       " INVALID INITIAL HEIGHT OF SLURRY"},
      {"staged-filling code 99", [](RunInputs& in) { in.staged_filling_code = 99; },
       [](Echo& e) { e.staged = {staged_record("99")}; }, 6,
       " INVALID STAGE FILLING STATUS (MUST BE 1=YES OR 2=NO), CODE =" + blanks(10) + "99"},
      {"staged-filling code 0", [](RunInputs& in) { in.staged_filling_code = 0; },
       [](Echo& e) { e.staged = {staged_record(" 0")}; }, 6,
       " INVALID STAGE FILLING STATUS (MUST BE 1=YES OR 2=NO), CODE ="},
      {"NS above 50",
       [](RunInputs& in) {
         // The count is echoed before it is refused, so the staged group has two records and the
         // total is 1 + 1 + 3 + 2 = 7.
         in.staged_filling_code = 1;
         in.NS = 51;
       },
       [](Echo& e) { e.staged = {staged_record(" 1"), stage_count_record("  51")}; }, 7,
       " INVALID NUMBER OF FILLING STAGES (MUST BE 0 TO 50), NS ="},
      {"a filling stage that ends before it begins, right after its record",
       [](RunInputs& in) {
         // Stage 1 is valid and stage 2 ends at 5 after beginning at 10. The stop comes after the
         // second stage record, the ninth in all, and a third stage is not reached. The message
         // counts from 1, so index 1 is reported as stage 2.
         in.staged_filling_code = 1;
         in.NS = 3;
         in.TBF[0] = 0.0;
         in.TEF[0] = 5.0;
         in.FRH[0] = 0.5;
         in.TBF[1] = 10.0;
         in.TEF[1] = 5.0;
         in.FRH[1] = 1.0;
       },
       [](Echo& e) {
         const std::string label = "\tBEGINNING TIME,ENDING TIME,HEIGHTS OR RATES";
         e.staged = {staged_record(" 1"), stage_count_record("   3"),
                     kG0 + "5.0000    " + ".50000    " + label,
                     std::string("10.000    ") + "5.0000    " + "1.0000    " + label};
       },
       9, " INVALID FILLING STAGE (MUST NOT END BEFORE IT BEGINS), STAGE =           2"},
      {"top code 0", [](RunInputs& in) { in.top_code = 0; },
       [](Echo& e) { e.top = {top_code_record(" 0")}; }, 7,
       " INVALID TOP BOUNDARY CONDITION (MUST BE 1=EVAPORATION, 2 OR 3=SURCHARGE), CODE =" +
           blanks(11) + "0"},
      {"top code -1", [](RunInputs& in) { in.top_code = -1; },
       [](Echo& e) { e.top = {top_code_record("-1")}; }, 7,
       " INVALID TOP BOUNDARY CONDITION (MUST BE 1=EVAPORATION, 2 OR 3=SURCHARGE), CODE ="},
      {"top code 4", [](RunInputs& in) { in.top_code = 4; },
       [](Echo& e) { e.top = {top_code_record(" 4")}; }, 7,
       " INVALID TOP BOUNDARY CONDITION"},
      {"bottom code 0", [](RunInputs& in) { in.bottom_code = 0; },
       [](Echo& e) { e.bottom = {bottom_code_record(" 0")}; }, 9,
       " INVALID BOTTOM BOUNDARY CONDITION (MUST BE 1 TO 4), CODE =" + blanks(11) + "0"},
      {"bottom code 5", [](RunInputs& in) { in.bottom_code = 5; },
       [](Echo& e) { e.bottom = {bottom_code_record(" 5")}; }, 9,
       " INVALID BOTTOM BOUNDARY CONDITION (MUST BE 1 TO 4), CODE ="},
      {"staged filling with an evaporating top",
       [](RunInputs& in) {
         // Each setting is accepted alone, as the variants show. The conflict can be seen once the
         // top code is known, so the stop follows the top code record.
         in.staged_filling_code = 1;
         in.top_code = 1;
       },
       [](Echo& e) {
         staged_without_stages(e);
         e.top = {top_code_record(" 1")};
       },
       8, kEvaporationStop},
      {"staged filling with a surcharge",
       [](RunInputs& in) {
         // The stop comes at the top code record, before the surcharge is echoed. The value record
         // that remains in the expected echo lies past the cut and may still show 0.
         in.staged_filling_code = 1;
         in.LT = 1.5;
       },
       staged_without_stages, 8, kSurchargeStop},
      {"NO above 50, before any output time", [](RunInputs& in) { in.NO = 51; },
       [](Echo& e) { e.times[2] = output_count_record("  51"); }, 12,
       " INVALID NUMBER OF OUTPUT TIMES (MUST BE 0 TO 50), NO ="},
      {"NO negative", [](RunInputs& in) { in.NO = -1; },
       [](Echo& e) { e.times[2] = output_count_record("  -1"); }, 12,
       " INVALID NUMBER OF OUTPUT TIMES"},
      {"first output time at the starting time", [](RunInputs& in) { in.OPT[0] = 0.0; },
       [](Echo& e) { e.times[3] = output_time_record(kG0); }, 13,
       " INVALID OUTPUT TIME (MUST BE AFTER THE STARTING TIME), OPT ="},
      {"output time before the starting time",
       [](RunInputs& in) {
         // The second time, 15, is both before the start at 20 and below the 30 in front of it.
         // The expected message names the starting time, so that check goes first.
         in.starting_time = 20.0;
         in.OPT[0] = 30.0;
         in.OPT[1] = 15.0;
       },
       [](Echo& e) {
         e.times[1] = " 20.000    \tSTARTING TIME";
         e.times[3] = output_time_record("30.000    ");
         e.times[4] = output_time_record("15.000    ");
       },
       14, " INVALID OUTPUT TIME (MUST BE AFTER THE STARTING TIME)"},
      {"output time repeated", [](RunInputs& in) { in.OPT[2] = 100.0; },
       [](Echo& e) { e.times[5] = output_time_record("100.00    "); }, 15,
       " INVALID OUTPUT TIME (MUST BE AFTER THE TIME BEFORE IT), OPT ="},
      {"output times descending", [](RunInputs& in) { in.OPT[1] = 5.0; },
       [](Echo& e) { e.times[4] = output_time_record("5.0000    "); }, 14,
       " INVALID OUTPUT TIME (MUST BE AFTER THE TIME BEFORE IT)"},
      {"MAXDT zero", [](RunInputs& in) { in.MAXDT = 0.0; },
       [](Echo& e) { e.times[7] = " " + kG0 + "\tMAXIMUM TIME INTERVAL"; }, 17,
       " INVALID MAXIMUM TIME INTERVAL (MUST BE POSITIVE AND FINITE), MAXDT ="},
      {"MAXDT infinite", [](RunInputs& in) { in.MAXDT = std::numeric_limits<double>::infinity(); },
       [](Echo& e) { e.times[7] = " " + blanks(7) + "Inf\tMAXIMUM TIME INTERVAL"; }, 17,
       " INVALID MAXIMUM TIME INTERVAL"},
      {"continue code 3", [](RunInputs& in) { in.continue_code = 3; },
       [](Echo& e) { e.status = {status_record(" 3")}; }, 18,
       " INVALID CONTINUE CODE (MUST BE 1=YES OR 2=NO), CODE ="},
      {"one pair",
       [](RunInputs& in) {
         // The pairs themselves are valid; the count of 1 is what is refused.
         continued(in, rising, voids, 3);
         in.ND = 1;
       },
       [](Echo& e) { e.status = {status_record(" 1"), pair_count_record("   1")}; }, 19,
       " INVALID NUMBER OF NODAL VOID RATIO-ELEVATION (MUST BE 2 TO 20000), ND ="},
      {"more pairs than nodes (too wide for I4)",
       [](RunInputs& in) {
         // Three pairs are supplied for a count of 20001, yet the message concerns the range. The
         // limit is checked before the number of pairs given.
         continued(in, rising, voids, 3);
         in.ND = 20001;
       },
       [](Echo& e) { e.status = {status_record(" 1"), pair_count_record("****")}; }, 19,
       " INVALID NUMBER OF NODAL VOID RATIO-ELEVATION"},
      {"fewer given pairs than ND",
       [](RunInputs& in) { continued(in, rising, voids, 2); },
       [](Echo& e) { e.status = {status_record(" 1"), pair_count_record("   3")}; }, 19,
       " FEWER VOID RATIO-ELEVATION PAIRS GIVEN THAN ND ="},
      {"elevations that do not increase",
       [](RunInputs& in) { continued(in, level, voids, 3); },
       [](Echo& e) { e.status = {status_record(" 1"), pair_count_record("   3")}; }, 19,
       " INVALID ELEVATION (MUST BE ABOVE THE ONE BELOW IT), Z ="},
      {"a void ratio of -1",
       [](RunInputs& in) { continued(in, rising, minus_one, 3); },
       [](Echo& e) { e.status = {status_record(" 1"), pair_count_record("   3")}; }, 19,
       " INVALID VOID RATIO (MUST BE FINITE AND ABOVE -1), E ="},
      // Above -1 but no number the set-up can place (it ended as a numerical failure).
      {"an infinite void ratio",
       [](RunInputs& in) { continued(in, rising, infinite, 3); },
       [](Echo& e) { e.status = {status_record(" 1"), pair_count_record("   3")}; }, 19,
       " INVALID VOID RATIO (MUST BE FINITE AND ABOVE -1), E ="},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    RunInputs in = typical_inputs();
    r.change(in);
    Echo full = typical_echo();
    r.expect(full);
    const std::vector<std::string> all = full.lines();
    ASSERT_LE(r.records, all.size());
    // Cuts the full echo down to the records written before the stop. The assertion above keeps
    // the end iterator inside the vector if a count in the table is too large.
    const std::vector<std::string> written(all.begin(),
                                           all.begin() + static_cast<std::ptrdiff_t>(r.records));

    const Outcome out = run(in, r.console_input);
    ASSERT_TRUE(out.stop.has_value());
    EXPECT_EQ(*out.stop, StopKind::RefusedInput);
    // Fixes the number behind the enumerator, so reordering StopKind fails here.
    EXPECT_EQ(static_cast<int>(*out.stop), 2);
    // Equality with the cut echo excludes extra records as well as missing ones: nothing may be
    // written after the refused value.
    EXPECT_EQ(records(out.echo), written);
    const std::vector<std::string> console = records(out.console);
    ASSERT_FALSE(console.empty());
    // The message has to be the last line, so no further prompt may follow it. substr copes with a
    // line shorter than the message, which then fails the comparison.
    EXPECT_EQ(console.back().substr(0, r.message.size()), r.message);
  }
}

// The accepting side of the limits that the refusals test from the other side.
TEST(Dialogue, AcceptedEdgesOfTheRefusals) {
  // A staged run whose stages fill the column may start from H0 = 0; NO = 0
  // clears all 50 output times; the largest pair count is accepted.
  RunInputs staged = typical_inputs();
  staged.staged_filling_code = 1;
  staged.H0 = 0.0;
  // One stage makes the difference: the same H0 = 0 with NS = 0 is refused.
  staged.NS = 1;
  staged.TBF[0] = 0.0;
  staged.TEF[0] = 5.0;
  staged.FRH[0] = 1.0;
  EXPECT_FALSE(run(staged).stop.has_value());

  RunInputs none = typical_inputs();
  none.NO = 0;
  const Outcome out = run(none);
  ASSERT_FALSE(out.stop.has_value());
  // With no time given there is nothing to keep, so the four typical times are cleared along with
  // the stale entries.
  for (std::size_t i = 0; i < 50; ++i) EXPECT_EQ(out.inputs.OPT[i], -1.0) << i;

  static std::vector<double> z(20000);
  static std::vector<double> e(20000, 1.0);
  // Elevations 0, 1, 2 and so on up to 19999 rise strictly, as the check on the pairs requires.
  // The void ratios may all be equal.
  for (std::size_t i = 0; i < z.size(); ++i) z[i] = static_cast<double>(i);
  RunInputs full = typical_inputs();
  full.continue_code = 1;
  full.ND = 20000;
  // The inputs view the vector's storage, so it must not be resized or destroyed before run() has
  // returned.
  full.given_ZNODE = z;
  full.given_ERATIO = e;
  EXPECT_FALSE(run(full).stop.has_value());
}

}  // namespace
}  // namespace slurox::run_control

// Input a careless or hostile host may pass through SLUROX, one row each: the
// exit status, the console line that says why, and what the files then hold.
// A refusal writes no result (the result files hold at most their headings);
// a stop leaves every file it wrote complete and finite: no number written as
// not finite or too wide for its field, "ts.out" ending with its last output
// row and "input" without a stopping time. Each row runs in a child process
// of its own (host_call.h).

#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "host_call.h"

namespace slurox::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const char* const kResultFiles[] = {"vd.out", "heights.out", "voids.out", "ts.out", "tc.out"};

struct BadInput {
  const char* name;
  void (*change)(HostCall&);
  int status;
  const char* line;  // how the console line that says why begins
};

void slow_slurry(HostCall& h) {
  h.MAXDT = 5.0;
  h.NO = 2;
  h.OPT[0] = 10.0;
  h.OPT[1] = 100.0;
}

const BadInput kRows[] = {
    {"A1NotANumber", [](HostCall& h) { h.A1 = kNaN; }, SLUROX_STATUS_REFUSED_INPUT,
     " INVALID A1 (MUST BE POSITIVE AND FINITE), A1 ="},
    {"GSNotANumber", [](HostCall& h) { h.GS = kNaN; }, SLUROX_STATUS_REFUSED_INPUT,
     " INVALID SPECIFIC GRAVITY OF SOLIDS (MUST BE FINITE), GS ="},
    {"GSInfinite", [](HostCall& h) { h.GS = kInf; }, SLUROX_STATUS_REFUSED_INPUT,
     " INVALID SPECIFIC GRAVITY OF SOLIDS (MUST BE FINITE), GS ="},
    {"GWZero", [](HostCall& h) { h.GW = 0.0; }, SLUROX_STATUS_REFUSED_INPUT,
     " INVALID UNIT WEIGHT OF WATER (MUST BE POSITIVE AND FINITE), GW ="},
    {"DInfinite", [](HostCall& h) { h.D = kInf; }, SLUROX_STATUS_REFUSED_INPUT,
     " THE CONSTANTS GIVE NO FINITE POSITIVE E0 AND K0!"},
    {"StartNotANumber", [](HostCall& h) { h.starting_time = kNaN; },
     SLUROX_STATUS_REFUSED_INPUT, " INVALID STARTING TIME (MUST BE FINITE), TIME ="},
    {"StartMinusInfinity", [](HostCall& h) { h.starting_time = -kInf; },
     SLUROX_STATUS_REFUSED_INPUT, " INVALID STARTING TIME (MUST BE FINITE), TIME ="},
    {"MAXDTNotANumber", [](HostCall& h) { h.MAXDT = kNaN; }, SLUROX_STATUS_REFUSED_INPUT,
     " INVALID MAXIMUM TIME INTERVAL (MUST BE POSITIVE AND FINITE), MAXDT ="},
    // Codes outside their values, each refused right after its echo record;
    // before, each ran a path its value does not name and returned normally.
    {"TopCode0", [](HostCall& h) { h.top_code = 0; }, SLUROX_STATUS_REFUSED_INPUT,
     " INVALID TOP BOUNDARY CONDITION (MUST BE 1=EVAPORATION, 2 OR 3=SURCHARGE), CODE ="
     "           0"},
    {"TopCodeMinus1", [](HostCall& h) { h.top_code = -1; }, SLUROX_STATUS_REFUSED_INPUT,
     " INVALID TOP BOUNDARY CONDITION (MUST BE 1=EVAPORATION, 2 OR 3=SURCHARGE), CODE ="
     "          -1"},
    {"TopCode99", [](HostCall& h) { h.top_code = 99; }, SLUROX_STATUS_REFUSED_INPUT,
     " INVALID TOP BOUNDARY CONDITION (MUST BE 1=EVAPORATION, 2 OR 3=SURCHARGE), CODE ="
     "          99"},
    {"BottomCode0", [](HostCall& h) { h.bottom_code = 0; }, SLUROX_STATUS_REFUSED_INPUT,
     " INVALID BOTTOM BOUNDARY CONDITION (MUST BE 1 TO 4), CODE =           0"},
    {"BottomCode5", [](HostCall& h) { h.bottom_code = 5; }, SLUROX_STATUS_REFUSED_INPUT,
     " INVALID BOTTOM BOUNDARY CONDITION (MUST BE 1 TO 4), CODE =           5"},
    {"BottomCode99", [](HostCall& h) { h.bottom_code = 99; }, SLUROX_STATUS_REFUSED_INPUT,
     " INVALID BOTTOM BOUNDARY CONDITION (MUST BE 1 TO 4), CODE =          99"},
    {"DesiccationCode0", [](HostCall& h) { h.desiccation_code = 0; }, SLUROX_STATUS_REFUSED_INPUT,
     " INVALID 3-D DESSICATION STATUS (MUST BE 1=YES, 2=NO OR ABOVE 2 TO ASK), CODE =           0"},
    {"DesiccationCodeMinus7", [](HostCall& h) { h.desiccation_code = -7; },
     SLUROX_STATUS_REFUSED_INPUT,
     " INVALID 3-D DESSICATION STATUS (MUST BE 1=YES, 2=NO OR ABOVE 2 TO ASK), CODE =          -7"},
    {"StagedFillingCode99", [](HostCall& h) { h.staged_filling_code = 99; },
     SLUROX_STATUS_REFUSED_INPUT,
     " INVALID STAGE FILLING STATUS (MUST BE 1=YES OR 2=NO), CODE =          99"},
    // The stress (e/A1)^(1/B1) of a void ratio just below E0 overflows.
    {"B1NearZero",
     [](HostCall& h) {
       slow_slurry(h);
       h.B1 = -1e-6;
     },
     SLUROX_STATUS_NUMERICAL_FAILURE, "  THE VOID RATIO IS NOT A NUMBER AT NODE "},
    // The stress (e/A1)^(1/B1) = (e/A1)^-222 of a void ratio well below A1
    // overflows, so the pore pressures of the listing at the minimum void
    // ratio are not numbers while the column itself is finite (a case a
    // fuzzer found; before, it stopped with status 4 and NaN in "vd.out").
    {"PorePressureBeyondTheLargestReal",
     [](HostCall& h) {
       slow_slurry(h);
       h.A1 = 0.5760281639599913;
       h.B1 = -0.004506558286266002;
       h.C = 8173.132205678668;
       h.D = 1.5431744388282702;
       h.bottom_code = 4;
       h.ME = 0.1420291903694375;
       h.OPT[0] = 0.005922938734814751;
       h.OPT[1] = 0.02634072785820845;
     },
     SLUROX_STATUS_NUMERICAL_FAILURE, "  THE PORE-WATER PRESSURE IS NOT A NUMBER AT NODE "},
    // Solids lighter than water: no steady void ratio under a negative stress.
    {"GSBelowOne", [](HostCall& h) { h.GS = 0.9; }, SLUROX_STATUS_NUMERICAL_FAILURE,
     "  THE STEADY-STATE VOID RATIO IS NOT A NUMBER AT NODE            1 AT TIME "},
    // K0 = C E0^D of some 1e30 under a pressure-head base: the velocity the
    // steady state tries makes stresses that overflow. Before, the run ended
    // normally with a steady velocity of NaN in "vd.out"; now "vd.out" gets
    // none of the steady state's records.
    {"SteadyStateUnderAHeadNotANumber",
     [](HostCall& h) {
       h.A1 = 200.0;
       h.B1 = -0.8;
       h.C = 1e6;
       h.D = 8.0;
       h.H0 = 1.0;
       h.bottom_code = 2;
     },
     SLUROX_STATUS_NUMERICAL_FAILURE,
     "  THE STEADY-STATE VOID RATIO IS NOT A NUMBER AT NODE            1 AT TIME "},
    // Elevations whose differences overflow: no column.
    {"ProfileBeyondTheLargestReal",
     [](HostCall& h) {
       h.continue_code = 1;
       h.ND = 3;
       const double z[] = {0.0, 1e300, 1.7e308};
       for (int i = 0; i < 3; ++i) {
         h.ZNODE[static_cast<std::size_t>(i)] = z[i];
         h.ERATIO[static_cast<std::size_t>(i)] = 3.0 + i;
       }
     },
     SLUROX_STATUS_NUMERICAL_FAILURE, "  THE VOID RATIO IS NOT A NUMBER AT NODE "},
    // Doubles near 1e17 are 16 apart: MAXDT = 5 never moves the time.
    {"StartBeyondTheResolutionOfItsStep",
     [](HostCall& h) {
       h.MAXDT = 5.0;
       h.starting_time = 1e17;
       h.OPT[0] = 1e17 + 1024.0;
     },
     SLUROX_STATUS_NUMERICAL_FAILURE, "  THE STEP "},
    // A first step some 1e35 times what the column can take.
    {"ConductivityOf1e40",
     [](HostCall& h) {
       slow_slurry(h);
       h.C = 1e40;
       h.bottom_code = 3;
     },
     SLUROX_STATUS_NUMERICAL_FAILURE,
     "  THE STEP WAS HALVED          100 TIMES WITHOUT BEING ACCEPTED AT TIME "},
};

// A number written as not finite (NaN, Inf, any case, signed), or a field too
// narrow for its number.
bool shows_a_broken_number(const std::string& text) {
  static const std::regex broken(R"((^|[^A-Za-z])[-+]?(nan|inf)|\*\*\*)", std::regex::icase);
  return std::regex_search(text, broken);
}

class BadInputs : public ChildProcessTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, EndWithTheirStatusAMessageAndNoBrokenResult) {
  const BadInput& row = GetParam();
  HostCall host;
  row.change(host);
  EXPECT_EQ(status_of(host), row.status);

  const std::vector<std::string> console = records("console");
  ASSERT_GE(console.size(), 2U);
  if (row.status == SLUROX_STATUS_REFUSED_INPUT) {
    EXPECT_EQ(console.back().rfind(row.line, 0), 0U) << console.back();
    // Nothing that looks like a result: no listing, no row of "ts.out".
    EXPECT_TRUE(records("vd.out").empty());
    EXPECT_LE(records("ts.out").size(), 3U);
    EXPECT_LE(records("tc.out").size(), 2U);
    return;
  }
  const std::string& why = console[console.size() - 2];
  EXPECT_EQ(why.rfind(row.line, 0), 0U) << why;
  EXPECT_EQ(console.back(), "  PROGRAM STOPS FOR A NUMERICAL FAILURE!");

  for (const char* name : kResultFiles) {
    ASSERT_TRUE(exists(name)) << name;
    const std::string all = text(name);
    EXPECT_FALSE(shows_a_broken_number(all)) << name;
    if (!all.empty()) {
      EXPECT_EQ(all.substr(all.size() - 2), "\r\n") << name;
    }
  }
  const std::string input = text("input");
  EXPECT_FALSE(shows_a_broken_number(input));
  EXPECT_EQ(input.find("STOPPING TIME"), std::string::npos);
  const std::vector<std::string> ts = records("ts.out");
  ASSERT_GE(ts.size(), 3U);
  EXPECT_EQ(ts.back().find("TOTAL HEIGHT"), std::string::npos) << ts.back();
}

INSTANTIATE_TEST_SUITE_P(
    ThroughTheEntry, BadInputs, ::testing::ValuesIn(kRows),
    [](const ::testing::TestParamInfo<BadInput>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace slurox::test

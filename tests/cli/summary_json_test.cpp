// summary.json read back with a JSON parser of its own (nlohmann's): the
// members by name and in order, every number the double it was, figures that
// are not finite or do not exist as null, the stop's message as given.

#include "cli/summary_json.h"
#include "slurox/slurox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace slurox::cli {
namespace {

using nlohmann::ordered_json;

// A run that ended with a column of three nodes whose top is at `top`.
Result ended(RunEnding ending, double top) {
  Result result;
  Summary& s = result.summary;
  s.ending = ending;
  s.scheme = Scheme::Adaptive;
  s.steps = 1884;
  s.solves = 11330;
  s.final_time = 0.1 + 0.2;
  s.final_height = top;
  s.steady_state_height = 1.0 / 3.0;
  s.solids_height = 1.1205152265958753;
  s.top_outflow = 74.0685320642392;
  s.bottom_outflow = 2.5e-300;  // water leaving through the base
  s.water_balance_error = -1.0 / 3.0 * 1e-2;  // within 1 %: nothing said
  result.final_column.elevation = {0.0, 0.5 * top, top};
  result.final_column.void_ratio = {1.0, 1.0, 1.0};
  return result;
}

std::string text_of(const Result& result, const std::string& message = "",
                    const Units& units = {}) {
  std::ostringstream out;
  write_summary_json(out, result, message, units);
  return out.str();
}

TEST(SummaryJson, TheFiguresByNameReadBackExactly) {
  const Result result = ended(RunEnding::SteadyState, 4.99940386312651);
  const std::string text = text_of(result);
  const ordered_json summary = ordered_json::parse(text);

  std::vector<std::string> names;
  for (const auto& member : summary.items()) names.push_back(member.key());
  EXPECT_EQ(names, (std::vector<std::string>{"ending", "status", "message", "scheme",
                                             "final_time", "final_height", "steady_state_height",
                                             "solids_height", "top_outflow", "bottom_outflow",
                                             "water_balance_error", "pond_balance_error",
                                             "steps", "solves", "units"}));
  EXPECT_EQ(summary["ending"], "steady_state");
  EXPECT_EQ(summary["status"], 0);
  EXPECT_EQ(summary["message"], "");
  EXPECT_EQ(summary["scheme"], "adaptive");
  EXPECT_EQ(summary["final_time"].get<double>(), 0.1 + 0.2);
  EXPECT_EQ(summary["final_height"].get<double>(), 4.99940386312651);
  EXPECT_EQ(summary["steady_state_height"].get<double>(), 1.0 / 3.0);
  EXPECT_EQ(summary["solids_height"].get<double>(), 1.1205152265958753);
  EXPECT_EQ(summary["top_outflow"].get<double>(), 74.0685320642392);
  EXPECT_EQ(summary["bottom_outflow"].get<double>(), 2.5e-300);
  EXPECT_EQ(summary["water_balance_error"].get<double>(), -1.0 / 3.0 * 1e-2);
  EXPECT_TRUE(summary["pond_balance_error"].is_null());  // a run without a pond
  EXPECT_EQ(summary["steps"], 1884);
  EXPECT_EQ(summary["solves"], 11330);
  // Consistent units say so; declared ones name the unit of every kind of
  // figure, the derived ones too.
  EXPECT_EQ(summary["units"]["length"], "length unit");
  const ordered_json declared =
      ordered_json::parse(text_of(result, "", Units{"ft", "psf", "year"}))["units"];
  EXPECT_EQ(declared, ordered_json::parse(R"({"length": "ft", "stress": "psf", "time": "year",
                                              "conductivity": "ft/year", "unit_weight": "psf/ft"})"));
  // A declared mass unit names the masses and densities of a pond.
  const ordered_json tonnes =
      ordered_json::parse(text_of(result, "", Units{"m", "kPa", "day", "t"}))["units"];
  EXPECT_EQ(tonnes["mass"], "t");
  EXPECT_EQ(tonnes["density"], "t/m3");
  // The shortest texts that read back: 17 digits where they are needed, 15
  // where they do (a shortest-digit search is needed for the latter).
  EXPECT_NE(text.find("\"final_time\": 0.30000000000000004,"), std::string::npos) << text;
  EXPECT_NE(text.find("\"top_outflow\": 74.0685320642392,"), std::string::npos) << text;
}

TEST(SummaryJson, MissingAndNonFiniteFiguresAreNull) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();

  Result broken = ended(RunEnding::Stopped, 2.0);
  broken.summary.status = SLUROX_STATUS_NUMERICAL_FAILURE;
  broken.summary.steady_state_height.reset();
  broken.summary.solids_height = nan;
  broken.summary.top_outflow = inf;
  broken.summary.bottom_outflow = -inf;
  broken.summary.water_balance_error = nan;
  const ordered_json summary = ordered_json::parse(text_of(broken));
  EXPECT_EQ(summary["ending"], "stopped");
  EXPECT_EQ(summary["status"], 3);
  EXPECT_EQ(summary["message"], "");  // a balance that is not a number says nothing
  for (const char* name : {"steady_state_height", "solids_height", "top_outflow",
                           "bottom_outflow", "water_balance_error"}) {
    EXPECT_TRUE(summary[name].is_null()) << name;
  }
  EXPECT_EQ(summary["final_height"].get<double>(), 2.0);

  // Stopped before the column was built: none of its figures.
  Result early;
  early.summary.status = SLUROX_STATUS_REFUSED_INPUT;
  early.summary.steady_state_height = 1.0;
  early.summary.water_balance_error = 0.5;
  const ordered_json refused = ordered_json::parse(text_of(early, "cannot open vd.out"));
  for (const char* name : {"final_time", "final_height", "steady_state_height", "solids_height",
                           "top_outflow", "bottom_outflow", "water_balance_error"}) {
    EXPECT_TRUE(refused[name].is_null()) << name;
  }
  EXPECT_EQ(refused["steps"], 0);
  EXPECT_EQ(refused["message"], "cannot open vd.out");
}

// Beyond 1 % either way the message says the balance is off, after the
// reason of a stop; the status stays the run's.
TEST(SummaryJson, ABalanceOffByMoreThanOnePercentIsSaidInTheMessage) {
  struct Row {
    double error;
    std::int32_t status;
    std::string message, expected;
  };
  const std::string more = "the water balance is off by 4.0 % of the settlement (the water "
                           "expelled through the top and the base is more than the column "
                           "settled)";
  const std::string less = "the water balance is off by 1.1 % of the settlement (the water "
                           "expelled through the top and the base is less than the column "
                           "settled)";
  const std::string huge = "the water balance is off by 9.48e+04 % of the settlement";
  for (const Row& row : {Row{0.01, 0, "", ""}, Row{-0.01, 0, "", ""}, Row{0.0, 4, "ME", "ME"},
                         Row{-0.04, 0, "", more}, Row{0.0105, 0, "", less},
                         Row{-948.0, 0, "", huge}, Row{-0.04, 4, "REACH ME", "REACH ME; " + more}}) {
    Result result = ended(RunEnding::LastOutputTime, 1.0);
    result.summary.water_balance_error = row.error;
    result.summary.status = row.status;
    const ordered_json summary = ordered_json::parse(text_of(result, row.message));
    const std::string message = summary["message"];
    SCOPED_TRACE(row.error);
    EXPECT_EQ(summary["status"], row.status);
    EXPECT_EQ(message.substr(0, row.expected.size()), row.expected);
    EXPECT_EQ(message.empty(), row.expected.empty());
    if (row.expected.size() > row.message.size()) {
      EXPECT_NE(message.find("a smaller max_step"), std::string::npos) << message;
    }
  }
}

TEST(SummaryJson, TheMessageIsAnyText) {
  const Result result = ended(RunEnding::MinimumVoidRatio, 1.0);
  // The quote, the backslash and the control characters must be escaped, since the parser rejects
  // raw control characters inside a string. The last text holds three UTF-8 bytes that must come
  // back as the same bytes.
  for (const std::string& message :
       {std::string("REACH THE MINIMUM VOID RATIO AT NODE 1"), std::string("a \"quoted\" \\ word"),
        std::string("two\r\nlines\tand a bell \x07 and \x1f"), std::string("e \xE2\x89\xA5 ME")}) {
    const ordered_json summary = ordered_json::parse(text_of(result, message));
    EXPECT_EQ(summary["message"], message);
  }
}

TEST(SummaryJson, EveryEndingHasItsWord) {
  // The table is written by hand, so a new RunEnding is checked only once it has a row here.
  const std::pair<RunEnding, const char*> words[] = {
      {RunEnding::LastOutputTime, "last_output_time"},
      {RunEnding::SteadyState, "steady_state"},
      {RunEnding::QuietSteps, "quiet_steps"},
      {RunEnding::NoOutputTime, "no_output_time"},
      {RunEnding::IntervalsExhausted, "intervals_exhausted"},
      {RunEnding::Runaway, "runaway"},
      {RunEnding::MinimumVoidRatio, "minimum_void_ratio"},
      {RunEnding::Stopped, "stopped"},
      {RunEnding::Cancelled, "cancelled"}};
  for (const auto& [ending, word] : words) {
    EXPECT_EQ(ordered_json::parse(text_of(ended(ending, 1.0)))["ending"], word);
  }
}

}  // namespace
}  // namespace slurox::cli

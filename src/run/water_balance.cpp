/*
 * Turns the filling schedule and the starting geometry into a reference height, and compares the
 * settlement from it with the water expelled. The constructor reduces the inputs to a base, a
 * starting top and a list of stages; error() then asks placed_by() for the height placed so far
 * and passes the settlement to water_balance_error(). The note functions work apart from that
 * class, turning the error stored in a Summary into text for the user.
 */
#include "run/water_balance.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "base/path_codes.h"
#include "slurox/result.hpp"

namespace slurox {
namespace run_control {
namespace {

// The smallest settlement a balance is measured against, as a part of the
// column's height.
constexpr double kSettlementFloor = 1e-6;

}  // namespace

double water_balance_error(double settlement, double expelled, double column_height) {
  const double unmatched = settlement - expelled;
  const double against = std::max(std::fabs(settlement), kSettlementFloor * std::fabs(column_height));
  // Reached only when settlement and column height are both zero, where the division below would
  // fail.
  if (against == 0.0) return unmatched == 0.0 ? 0.0 : unmatched / kSettlementFloor;
  return unmatched / against;
}

WaterBalance::WaterBalance(const RunInputs& given) : start_time_(given.starting_time) {
  if (given.continue_code == 1 && given.ND >= 2 &&
      given.given_ZNODE.size() >= static_cast<std::size_t>(given.ND)) {
    base_ = given.given_ZNODE[0];
    start_top_ = given.given_ZNODE[static_cast<std::size_t>(given.ND) - 1];
  } else {
    start_top_ = given.H0;  // a new layer stands on a base at elevation 0
  }
  if (!places_stages(given.staged_filling_code)) return;
  // A negative NS gives no stages, and the cap bounds the index into the tables.
  const auto count = static_cast<std::size_t>(std::clamp(given.NS, 0, kTableCapacity));
  for (std::size_t s = 0; s < count; ++s) {
    if (!(given.FRH[s] > 0.0)) continue;  // a pause
    // Equal begin and end times mark a layer, whose FRH is a height; otherwise it is a rate,
    // multiplied by elapsed time in placed_by().
    stages_.push_back({given.TBF[s], given.TEF[s], given.FRH[s], given.TEF[s] == given.TBF[s]});
  }
}

double WaterBalance::placed_by(double time) const {
  double placed = 0.0;
  for (const Stage& s : stages_) {
    if (s.layer) {
      // A layer goes on at the start of the first step after its time: the
      // step that lands on it ends before it.
      if (s.begin < time) placed += s.rate_or_height;
      continue;
    }
    // Only the part of a stage between the run's start and `time` counts: a rate of 0.2 over 0 to
    // 10, started at 4 and asked at 6, places 0.4.
    const double from = std::max(s.begin, start_time_);
    const double to = std::min(s.end, time);
    if (to > from) placed += s.rate_or_height * (to - from);
  }
  return placed;
}

double WaterBalance::error(double time, double top, double top_outflow,
                           double bottom_outflow) const {
  const double placed = placed_by(time);
  // Starting top 10, 2 placed and top now 11.5 give a settlement of 0.5; outflows totalling 0.4
  // then leave an error of 0.2.
  const double settlement = start_top_ + placed - top;
  return water_balance_error(settlement, top_outflow + bottom_outflow,
                             start_top_ - base_ + placed);
}

}  // namespace run_control

inline namespace v1 {

std::string water_balance_note(const Summary& summary) {
  const double error = summary.water_balance_error;
  // Written as a negation so that an error that is not a number also gives an empty note.
  if (!(std::fabs(error) > kWaterBalanceTolerance)) return {};
  const double percent = std::fabs(error) * 100.0;
  char figure[32];
  // From 1000 % up, three significant digits keep the figure short enough for the buffer.
  std::snprintf(figure, sizeof figure, percent < 1000.0 ? "%.1f" : "%.3g", percent);
  const char* side = error > 0.0 ? "less" : "more";
  return std::string("the water balance is off by ") + figure +
         " % of the settlement (the water expelled through the top and the base is " + side +
         " than the column settled): its figures are not to be trusted to that degree; a "
         "smaller max_step, or the adaptive scheme, closes the balance";
}

std::string with_water_balance_note(std::string_view message, const Summary& summary) {
  const std::string note = water_balance_note(summary);
  if (note.empty()) return std::string(message);
  return message.empty() ? note : std::string(message) + "; " + note;
}

}  // namespace v1
}  // namespace slurox

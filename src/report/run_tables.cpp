// A run folder's Result, read back from the program's tables: every number
// there is the shortest text of the double the run gave, so the Result read
// is the run's, digit for digit.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/csv_table.h"
#include "report/periods_table.h"
#include "slurox/report.hpp"

namespace slurox::inline v1 {
namespace {

using report::Table;

namespace fs = std::filesystem;

// Fills the summary's plain double fields when summary.json lacks the key or holds null; fields
// that are std::optional stay unset instead.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The columns of a profile that a row may leave empty: a column with an
// empty field anywhere in its profile is one the run does not give.
void add_row(const Table& t, std::size_t row, Profile& p, bool with_time) {
  p.node.push_back(static_cast<std::int32_t>(t.number(row, "node")));
  const auto add = [&](const char* column, std::vector<double>& to) {
    // A column the table lacks leaves its vector empty. One it has adds a value for each row, NaN
    // included, so the vector stays aligned with node until the whole profile can be judged.
    if (t.has(column)) to.push_back(t.number(row, column));
  };
  add("elevation", p.elevation);
  add("void_ratio", p.void_ratio);
  add("solid_content", p.solid_content);
  add("effective_stress", p.effective_stress);
  // The steady state is read with with_time false, so its pore pressures and height error stay
  // unset even if its table had such columns.
  if (with_time) {
    add("pore_pressure", p.pore_pressure);
    add("excess_pore_pressure", p.excess_pore_pressure);
    if (t.has("height_error")) {
      const double e = t.number(row, "height_error");
      // One value serves the whole profile although it is looked up on each row: the last finite
      // one stays.
      if (std::isfinite(e)) p.height_error = e;
    }
  }
}

// Needs the complete profile, since a single NaN in the last row empties the whole column:
// stresses of 0, 1.5 and NaN become an empty vector, not a shorter one that no longer matches
// node.
void drop_unlisted(Profile& p) {
  for (std::vector<double>* column :
       {&p.effective_stress, &p.pore_pressure, &p.excess_pore_pressure}) {
    for (double v : *column) {
      if (std::isnan(v)) {
        column->clear();
        // Clearing the vector invalidates the iterators of the loop over it, so the loop has to
        // end here.
        break;
      }
    }
  }
}

std::vector<Profile> read_profiles(const Table& t) {
  std::vector<Profile> profiles;
  for (std::size_t row = 0; row < t.rows(); ++row) {
    const double time = t.number(row, "time");
    const auto node = static_cast<std::int32_t>(t.number(row, "node"));
    // A listing's labels go down from the top; a new time or a label that
    // does not go down begins the next.
    if (profiles.empty() || profiles.back().time != time || profiles.back().node.back() <= node) {
      // The profile before is complete only now that the next one begins. With labels 3, 2, 1, 3,
      // 2, 1 at one time, the fourth row starts a second profile because 1 <= 3. The last profile
      // has no successor and is finished after the loop.
      if (!profiles.empty()) drop_unlisted(profiles.back());
      profiles.emplace_back();
      profiles.back().time = time;
    }
    add_row(t, row, profiles.back(), true);
  }
  if (!profiles.empty()) drop_unlisted(profiles.back());
  return profiles;
}

// A missing key and a null both give nullopt, and the caller decides what that means; a value of
// another type is an error, not a gap.
std::optional<double> json_number(const nlohmann::json& j, const char* key) {
  if (!j.contains(key) || j[key].is_null()) return std::nullopt;
  if (!j[key].is_number()) {
    throw std::runtime_error(std::string("summary.json: ") + key + " is not a number");
  }
  return j[key].get<double>();
}

void read_summary(const fs::path& file, Result& r) {
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(report::file_text(file));
  } catch (const nlohmann::json::exception& error) {
    throw std::runtime_error("summary.json: " + std::string(error.what()));
  }
  // Has to come before the lookups below, because value() throws on anything but an object. It
  // takes its default only for a missing key; a key holding an unsuitable type throws too.
  if (!j.is_object()) throw std::runtime_error("summary.json: not an object");
  Summary& s = r.summary;
  const std::string ending = j.value("ending", std::string());
  bool known = false;
  for (const RunEnding e :
       {RunEnding::NoOutputTime, RunEnding::LastOutputTime, RunEnding::IntervalsExhausted,
        RunEnding::QuietSteps, RunEnding::Runaway, RunEnding::SteadyState,
        RunEnding::MinimumVoidRatio, RunEnding::Stopped, RunEnding::Cancelled}) {
    // Comparing through ending_word keeps the spelling of the endings in one place. A new
    // RunEnding must also join the list above, or its summaries are refused as not known.
    if (ending_word(e) == ending) {
      s.ending = e;
      known = true;
    }
  }
  if (!known) throw std::runtime_error("summary.json: the ending \"" + ending + "\" is not known");
  s.status = j.value("status", 0);
  r.message = j.value("message", std::string());
  // Unlike the ending, an unknown or missing scheme is no error: whatever is not "adaptive" reads
  // as Legacy.
  s.scheme = j.value("scheme", std::string()) == "adaptive" ? Scheme::Adaptive : Scheme::Legacy;
  s.final_time = json_number(j, "final_time").value_or(kNaN);
  s.final_height = json_number(j, "final_height").value_or(kNaN);
  s.steady_state_height = json_number(j, "steady_state_height");
  s.solids_height = json_number(j, "solids_height").value_or(kNaN);
  s.top_outflow = json_number(j, "top_outflow").value_or(kNaN);
  s.bottom_outflow = json_number(j, "bottom_outflow").value_or(kNaN);
  s.water_balance_error = json_number(j, "water_balance_error").value_or(kNaN);
  s.steps = j.value("steps", 0);
  s.solves = j.value("solves", 0);
}

}  // namespace

// The summary, profiles and history are opened without a check, while steady_state.csv and
// periods.csv are read only if they exist. An error thrown by a reader passes on to the caller, so
// no half-filled Result is returned.
Result read_run_tables(const fs::path& folder) {
  Result r;
  read_summary(folder / "summary.json", r);
  r.outputs = read_profiles(Table(folder / "profiles.csv"));
  if (fs::exists(folder / "steady_state.csv")) {
    const Table t(folder / "steady_state.csv");
    Profile steady;
    // The steady state is the limit of the run, so its time is infinite rather than one of the
    // listed times.
    steady.time = std::numeric_limits<double>::infinity();
    for (std::size_t row = 0; row < t.rows(); ++row) add_row(t, row, steady, false);
    // A table with a header but no rows leaves the steady state unset instead of giving an empty
    // profile.
    if (!steady.node.empty()) r.steady_state = steady;
  }
  const Table h(folder / "history.csv");
  for (std::size_t row = 0; row < h.rows(); ++row) {
    HistoryRow step;
    step.time = h.number(row, "time");
    step.height = h.number(row, "height");
    step.top_outflow = h.number(row, "top_outflow");
    step.bottom_outflow = h.number(row, "bottom_outflow");
    step.step = static_cast<std::int32_t>(h.number(row, "step"));
    step.iterations = static_cast<std::int32_t>(h.number(row, "iterations"));
    step.time_step = h.number(row, "time_step");
    const double base = h.number(row, "base_excess_pore_pressure");
    // NaN here means the run gave no such pressure, so the optional stays unset and can be told
    // from a pressure of 0.
    if (!std::isnan(base)) step.base_excess_pore_pressure = base;
    step.water_balance_error = h.number(row, "water_balance_error");
    r.history.push_back(step);
  }
  if (fs::exists(folder / "periods.csv")) r.periods = report::read_periods(folder / "periods.csv");
  return r;
}

}  // namespace slurox::inline v1

// The one table of a summary's fields, and the row of a run's Result.

#include <array>
#include <cmath>
#include <utility>

#include "slurox/slurox.h"
#include "slurox/sweep.hpp"

namespace slurox::inline v1 {

namespace {

using Kind = SummaryField::Kind;

SummaryValue text(const std::string& s) { return s; }

// An absent figure turns into a default-constructed SummaryValue, so a reader of the table can
// tell "no figure" from a real 0.
SummaryValue number(const std::optional<double>& x) {
  return x ? SummaryValue(*x) : SummaryValue();
}

// The count is widened from 32 to 64 bits because the integers of the table are handed out as
// std::int64_t, as the status field does too; an absent count gives an empty value.
SummaryValue count(const std::optional<std::int32_t>& n) {
  return n ? SummaryValue(std::int64_t{*n}) : SummaryValue();
}

// The note keeps the sign readable: a base that takes in water reports a negative outflow, which
// is not an error.
constexpr const char* kOutflowNote =
    "(volumes per unit area, as heights of water; negative for water taken in)";
constexpr const char* kBalanceNote = "((settlement - water expelled) / settlement)";
constexpr const char* kPondBalanceNote =
    "(the largest of a period: rain + bleed + expelled - evaporation - decant - change of the "
    "supernatant, over the water handled)";

// clang-format off
constexpr std::array<SummaryField, 14> kFields{{
  {"ending", Kind::Text, true, "", false, "", [](const SweepRow& r) { return text(r.ending); }},
  {"status", Kind::Integer, true, "", false, "",
   [](const SweepRow& r) { return SummaryValue(std::int64_t{r.status}); }},
  {"message", Kind::Text, true, "", false, "", [](const SweepRow& r) { return text(r.message); }},
  {"scheme", Kind::Text, true, "scheme", false, "",
   [](const SweepRow& r) { return r.scheme.empty() ? SummaryValue() : text(r.scheme); }},
  {"final_time", Kind::Number, true, "final time", true, "",
   [](const SweepRow& r) { return number(r.final_time); }, Quantity::Time},
  {"final_height", Kind::Number, true, "final height", true, "",
   [](const SweepRow& r) { return number(r.final_height); }, Quantity::Length},
  {"steady_state_height", Kind::Number, true, "steady-state height", true, "",
   [](const SweepRow& r) { return number(r.steady_state_height); }, Quantity::Length},
  {"solids_height", Kind::Number, true, "height of the solids", true, "",
   [](const SweepRow& r) { return number(r.solids_height); }, Quantity::Length},
  {"top_outflow", Kind::Number, true, "water expelled through the top", true, "",
   [](const SweepRow& r) { return number(r.top_outflow); }, Quantity::Length},
  {"bottom_outflow", Kind::Number, true, "water expelled through the base", true, kOutflowNote,
   [](const SweepRow& r) { return number(r.bottom_outflow); }, Quantity::Length},
  {"water_balance_error", Kind::Number, true, "water balance error", true, kBalanceNote,
   [](const SweepRow& r) { return number(r.water_balance_error); }},
  {"pond_balance_error", Kind::Number, false, "pond balance error", true, kPondBalanceNote,
   [](const SweepRow& r) { return number(r.pond_balance_error); }},
  {"steps", Kind::Integer, true, "steps", false, "",
   [](const SweepRow& r) { return count(r.steps); }},
  {"solves", Kind::Integer, true, "", false, "",
   [](const SweepRow& r) { return count(r.solves); }},
}};
// clang-format on

std::optional<double> finite(double x) {
  // NaN and both infinities become an absent figure, which number() then shows as an empty value;
  // a row thus carries no non-finite number out of summary_row.
  return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}

}  // namespace

// The span points into a constexpr array with static storage, so it stays valid for the whole
// program and the caller owns nothing.
std::span<const SummaryField> summary_fields() { return kFields; }

// The view handed on refers to the result's own message, which outlives the call; the other
// overload copies it into the row.
SweepRow summary_row(const Result& result) { return summary_row(result, result.message); }

// Fills a row in three parts: the words and the status, then the figures that need a built column,
// then the counts of work. The message is a parameter so that a caller can put another text in
// place of the result's own, and the balance note is still added to it.
SweepRow summary_row(const Result& result, std::string_view message) {
  const Summary& s = result.summary;
  SweepRow row;
  row.ending = std::string(ending_word(s.ending));
  row.status = s.status;
  row.message = std::string(message);
  row.scheme = std::string(scheme_word(s.scheme));
  // The figures of the column: none when the run stopped before its column
  // was built.
  if (!result.final_column.elevation.empty()) {
    row.final_time = finite(s.final_time);
    row.final_height = finite(s.final_height);
    // The steady-state height is optional in the summary itself, so it is tested before it is
    // read; an absent one and a non-finite one both leave the row's field unset.
    if (s.steady_state_height) row.steady_state_height = finite(*s.steady_state_height);
    row.solids_height = finite(s.solids_height);
    row.top_outflow = finite(s.top_outflow);
    row.bottom_outflow = finite(s.bottom_outflow);
    row.water_balance_error = finite(s.water_balance_error);
    if (s.pond_balance_error) row.pond_balance_error = finite(*s.pond_balance_error);
    // A balance that is off is said in the message, the status staying the
    // run's: a reader of the message alone learns it too.
    row.message = with_water_balance_note(row.message, s);
  }
  // The counts stand outside the test of the column, so a run that stopped early still reports the
  // steps and solves of its summary.
  row.steps = s.steps;
  row.solves = s.solves;
  return row;
}

// Makes the row of a case whose input was not accepted. Only ending, status and message are set;
// with the scheme left empty, the table shows no value for it rather than an empty word.
SweepRow refused_row(std::string message) {
  SweepRow row;
  row.ending = kRefusedEnding;
  row.status = kRefusedStatus;
  row.message = std::move(message);
  return row;
}

// Makes the row of a case whose run threw. It shares its ending word with runs that end as
// Stopped, so the status and the "the run failed: " prefix of the message are what tell the reader
// why it ended.
SweepRow failed_row(std::string message) {
  SweepRow row;
  row.ending = std::string(ending_word(RunEnding::Stopped));
  row.status = SLUROX_STATUS_NUMERICAL_FAILURE;
  row.message = "the run failed: " + std::move(message);
  return row;
}

}  // namespace slurox::inline v1

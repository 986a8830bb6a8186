#pragma once
// Sweeps: many cases run at once on threads, one row of summary figures per
// case, handed in the order of the cases. The program's `slurox sweep` and
// the Python package's sweep both run their cases here.
//
//   slurox::SweepSettings settings;
//   settings.threads = 8;
//   settings.row_done = [&](std::size_t i, const slurox::SweepRow& row) { ... };
//   slurox::sweep(slurox::sweep_cases(base, changes), settings);
//
// Every case runs on a session of its own: the cases share nothing, so each
// gives the figures it would give alone, whatever the threads. A case that is
// refused or stops gives its row with its status and message, and the sweep
// goes on.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "slurox/api.hpp"
#include "slurox/case.hpp"
#include "slurox/ensemble.hpp"
#include "slurox/result.hpp"
#include "slurox/units.hpp"
#include "slurox/run_options.hpp"

namespace slurox::inline v1 {

// One case's figures, with the names and meanings of summary.json; a figure
// is empty when the case has none (refused, stopped before its column was
// built, no steady state, not a finite number).
struct SweepRow {
  std::string ending;  // the ending word of summary.json, or "refused"
  std::int32_t status = 0;
  std::string message;  // why the case was refused or stopped; empty otherwise
  std::string scheme;   // the scheme that ran; empty for a case never run
  std::optional<double> final_time;
  std::optional<double> final_height;
  std::optional<double> steady_state_height;
  std::optional<double> solids_height;
  std::optional<double> top_outflow;     // water leaving through the top, per unit area
  std::optional<double> bottom_outflow;  // water leaving through the base, per unit area
  std::optional<double> water_balance_error;  // (settlement - water expelled) / settlement
  std::optional<double> pond_balance_error;   // a pond's: Summary::pond_balance_error
  std::optional<std::int32_t> steps;
  std::optional<std::int32_t> solves;
  // What of the case's files could not be written ("cannot write vd.out,
  // console.log": a full disk), or why its folder could not be made; empty
  // when every one was, or none is kept.
  std::string unwritten;
};

// The status and ending of a case the reader refuses, or whose folder
// cannot be used.
inline constexpr std::int32_t kRefusedStatus = 2;
inline constexpr const char* kRefusedEnding = "refused";

// ---- the fields of a summary, named once ----------------------------------
//
// Every writer of a summary (summary.json, sweep.csv, the printed summary, the
// Python package's rows and Result.summary) takes the names, the order and
// the values of its fields from this one table.

// A field's value: none (JSON null, an empty CSV field, Python None), a word
// or a text, an integer, a number.
using SummaryValue = std::variant<std::monostate, std::string, std::int64_t, double>;

struct SummaryField {
  enum class Kind { Text, Integer, Number };
  std::string_view name;  // the member of summary.json and the column of sweep.csv
  Kind kind;
  // Whether sweep.csv has the column.
  bool in_sweep_table;
  // The printed summary's label ("final height"), empty for a field it does
  // not print; a figure of the column is printed only when the column was
  // built, the others after them.
  std::string_view label;
  bool of_column;
  // A line the printed summary adds below the field, empty for none.
  std::string_view note;
  SummaryValue (*value)(const SweepRow& row);
  // What the figure measures, for the unit a printed summary gives it.
  Quantity quantity = Quantity::Dimensionless;
};

// The fields, in the order of summary.json.
SLUROX_CPP_API std::span<const SummaryField> summary_fields();

// The row of a run's Result: its summary's figures (none of the column's
// when the run stopped before its column was built, a figure that is not
// finite none either) and its message with the note of a water balance that
// is off, as summary.json gives them.
SLUROX_CPP_API SweepRow summary_row(const Result& result);
// The same with the message given (the run's, with what could not be written).
SLUROX_CPP_API SweepRow summary_row(const Result& result, std::string_view message);

// The row of a case that is refused before it runs, the message its first
// problem.
SLUROX_CPP_API SweepRow refused_row(std::string message);
// The row of a run that failed in a way no status foresees (memory exhausted).
SLUROX_CPP_API SweepRow failed_row(std::string message);

// ---- running the cases ----------------------------------------------------

// The options of a sweep's runs: no file, and no estimate of the error of the
// heights unless a case's [numerics] asks (the estimate's second run would
// add about half the cost of each case).
inline RunOptions sweep_run_options() {
  RunOptions options;
  options.error_estimate = false;
  return options;
}

// The cases of a sweep: how many, and how case `index` runs. `run` is called
// from the sweep's threads at once for different cases: it must share
// nothing it changes. The observer, when given, is told of the run's steps
// and cancels it once the sweep is asked to stop.
struct SweepCases {
  std::size_t count = 0;
  std::function<SweepRow(std::size_t index, Observer* observer)> run;
};

// One case run for a sweep: the row of its run with `options` (the observer
// given replacing the options' own), and into `series`, when given, its
// series for an ensemble (slurox/ensemble.hpp), and into `result`, when
// given, the run's Result (for a caller that writes its tables). The run
// writes no file unless options give a folder. A case refused by its check
// gives its refused row. With profiles, the series hold the case's profiles.
SLUROX_CPP_API SweepRow run_sweep_case(const Case& c, RunOptions options,
                                       Observer* observer = nullptr,
                                       CaseSeries* series = nullptr, Result* result = nullptr,
                                       bool profiles = false);

// The cases of a base case and its changes, case i the base with changes[i]
// (a change the case refuses gives the refused row of that case), each run
// with options.
SLUROX_CPP_API SweepCases sweep_cases(Case base, std::vector<std::vector<CaseChange>> changes,
                                      RunOptions options = sweep_run_options());
// The cases as given.
SLUROX_CPP_API SweepCases sweep_cases(std::vector<Case> cases,
                                      RunOptions options = sweep_run_options());

struct SweepSettings {
  unsigned threads = 1;  // at least 1; never more than the cases
  // Called from the calling thread with each row as soon as it and every
  // row before it are done: in the order of the cases.
  std::function<void(std::size_t index, const SweepRow& row)> row_done;
  // Called from the calling thread at most every `interval` while the cases
  // run, and once at the end, with the number of cases done.
  std::function<void(std::size_t done, std::size_t total)> progress;
  std::chrono::milliseconds interval{250};
  // Asked from the threads running the cases, before each case and at every
  // step: once it answers true, no further case is begun and the runs under
  // way are cancelled (they end as cancelled runs, and give their rows).
  std::function<bool()> stop;
};

// Runs every case; returns when all are done, or, once `stop` has answered
// true, when the cases begun are done (the rows of the others are never
// handed). A case whose run throws gives its failed row.
SLUROX_CPP_API void sweep(const SweepCases& cases, const SweepSettings& settings);

}  // namespace slurox::inline v1

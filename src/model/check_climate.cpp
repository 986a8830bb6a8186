/*
 * Judges the climate of a case and appends what it finds to the caller's list of problems; nothing
 * is returned. check_climate leaves at once when the case has no climate, then wraps the climate
 * and the list in a ClimateCheck, which holds both by reference. The demands for a pond and for
 * the adaptive scheme, the two numbers and the series are judged independently, so one run can
 * report several problems. Only the cover of the run waits on another result: covers() reads the
 * first and last rows, so it runs only once rows() has passed.
 */
#include "model/check_climate.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "model/case_problems.h"
#include "model/key_rules.h"
#include "model/number_text.h"

namespace slurox::case_file {
namespace {

class ClimateCheck {
 public:
  ClimateCheck(const Climate& k, std::vector<CaseProblem>& problems)
      : k_(k), problems_(problems) {}

  void add(const std::string& key, const std::string& value, const std::string& label,
           const std::string& tail) {
    problems_.push_back(unplaced_problem(key, value, label, tail));
  }

  // The test and the message both read the range from the same key, so the text names the limits
  // that were applied. A value in range adds nothing.
  void number(const NumberKey& key, double x) {
    if (in_range(x, key.range)) return;
    add(std::string(key.section) + "." + std::string(key.name), number_text(x),
        key_label(key.section, key.name) + " = " + number_text(x),
        " is out of range: expected " + expected_number(key.range) + " (" +
            std::string(key.meaning) + ")");
  }

  // A problem of the series' row `i` (from 1, as the rows of the file count
  // past its header and comments).
  void row_problem(std::size_t i, const std::string& tail) {
    add("climate.series", "", key_label("climate", "series") + ", row " + std::to_string(i + 1),
        tail);
  }

  // Whether the rows are a series: each complete, rising in time, nothing
  // negative.
  bool rows() {
    const std::vector<ClimateRow>& rows = k_.rows;
    // Leaving here on 0 or 1 rows also protects covers(), which takes front() and back() without a
    // test of its own.
    if (rows.size() < 2) {
      add("climate.series", "", key_label("climate", "series"),
          " holds " + std::to_string(rows.size()) +
              " rows: a climate series needs 2 or more, from the run's start to its end");
      return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const ClimateRow& r = rows[i];
      // NaN marks an empty field. It is tested before finiteness because isfinite is false for NaN
      // too, and a gap would then get the less exact message.
      if (std::isnan(r.time) || std::isnan(r.rainfall) || std::isnan(r.evaporation)) {
        row_problem(i, ": a gap (an empty field): every row gives its time, rainfall and "
                       "evaporation");
        ok = false;
        continue;
      }
      if (!std::isfinite(r.time) || !std::isfinite(r.rainfall) ||
          !std::isfinite(r.evaporation)) {
        row_problem(i, ": expected three finite numbers");
        ok = false;
        continue;
      }
      // The row before may itself be a refused gap, so only a finite time is compared. Equal times
      // fail: 5 after 5 is refused.
      if (i > 0 && std::isfinite(rows[i - 1].time) && !(r.time > rows[i - 1].time)) {
        row_problem(i, ": the time " + number_text(r.time) + " is not after " +
                           number_text(rows[i - 1].time) +
                           " of the row before: the series rises in time");
        ok = false;
      }
      if (r.rainfall < 0.0 || r.evaporation < 0.0) {
        row_problem(i, ": the rainfall " + number_text(r.rainfall) + " and evaporation " +
                           number_text(r.evaporation) + " are not both >= 0");
        ok = false;
      }
      if (i == 0 && k_.as == Climate::Given::Total && (r.rainfall != 0.0 || r.evaporation != 0.0)) {
        row_problem(i, ": the first row of totals opens the series and covers no time: its "
                       "rainfall and evaporation are 0");
        ok = false;
      }
    }
    return ok;
  }

  // The series from the run's start to its last output time: outside it the
  // climate would be nobody's.
  void covers(const Times& times) {
    const std::vector<double> outputs = output_times(times);
    const double first = k_.rows.front().time;
    const double last = k_.rows.back().time;
    // A series may begin before the start or exactly on it; a start that is not finite is not
    // compared.
    if (std::isfinite(times.start) && first > times.start) {
      add("climate.series", "", key_label("climate", "series"),
          ": the series begins at " + number_text(first) + ", after the run's start at " +
              number_text(times.start));
    }
    // The run's end is the last output time, so with no output times there is no end to compare. A
    // series that ends exactly on it passes.
    if (!outputs.empty() && last < outputs.back()) {
      add("climate.series", "", key_label("climate", "series"),
          ": the series ends at " + number_text(last) + ", before the run's end at " +
              number_text(outputs.back()));
    }
  }

 private:
  const Climate& k_;
  std::vector<CaseProblem>& problems_;
};

}  // namespace

void check_climate(const Case& c, std::vector<CaseProblem>& problems) {
  if (!c.climate) return;
  ClimateCheck check(*c.climate, problems);
  if (!c.pond) {
    check.add("climate", "", "[climate]",
              ": a climate falls on the supernatant water of a pond: give its basin as [pond]");
  }
  if (c.numerics.scheme == Scheme::Legacy) {
    check.add("climate", "", "[climate]",
              ": the legacy scheme keeps no supernatant pond for rain, evaporation and decant: "
              "a climate runs on the adaptive scheme ([numerics] scheme = \"adaptive\")");
  }
  check.number(keys::evaporation_factor, c.climate->evaporation_factor);
  if (c.climate->decant_depth) check.number(keys::decant_depth, *c.climate->decant_depth);
  if (check.rows()) check.covers(c.times);
}

}  // namespace slurox::case_file

/*
 * Compares the text of an earlier sweep.csv with what the plan would write, to find how many of
 * its rows can be kept. The units line and the header are built anew and matched first, then each
 * complete row by its opening. The first mismatch sets a problem and ends the reading.
 */
#include "cli/sweep_resume.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "cli/sweep_csv.h"
#include "cli/sweep_units.h"

namespace slurox::cli {

namespace {

// What row `index` of the plan begins with: its case and its values.
std::string row_opening(const sweeping::SweepPlan& plan, std::size_t index) {
  std::string opening = std::to_string(index);
  for (const CaseValue& value : plan.values_of(index)) {
    opening += ',' + csv_field(sweeping::value_text(value));
  }
  // The closing comma makes the last value match whole: "1,2," does not accept a row that starts
  // "1,25,".
  return opening + ',';
}

}  // namespace

KeptRows kept_rows(std::string_view table, const sweeping::SweepPlan& plan) {
  KeptRows kept;
  std::vector<std::string> keys;
  for (const sweeping::SweepKey& key : plan.keys) keys.push_back(key.key);
  std::ostringstream header;
  write_sweep_header(header, keys);
  // A table written before sweep.csv carried its units has none.
  const std::string units = sweep_units_line(plan.base.units, keys);
  std::size_t start = 0;
  if (table.rfind("#", 0) == 0) {
    kept.has_units_line = true;
    // Without a newline, find gives npos and start becomes the table's size, so the header
    // comparison below fails.
    start = std::min(table.find('\n'), table.size() - 1) + 1;
  }
  if (table.substr(start, header.str().size()) != header.str()) {
    kept.problem = "its columns are not those of this sweep file";
    return kept;
  }
  if (kept.has_units_line && table.substr(0, start) != units) {
    kept.problem = "its units are not those of this sweep file";
    return kept;
  }
  start += header.str().size();
  kept.length = start;
  bool quoted = false;
  for (std::size_t i = start; i < table.size(); ++i) {
    if (table[i] == '"') quoted = !quoted;  // a doubled quote toggles twice
    // A row without its newline never gets past here, so rows and length stay at the last complete
    // one.
    if (table[i] != '\n' || quoted) continue;
    if (kept.rows >= plan.case_count()) {
      kept.problem = "it holds more rows than this sweep file has cases";
      return kept;
    }
    const std::string_view row = table.substr(start, i + 1 - start);
    const std::string opening = row_opening(plan, kept.rows);
    if (row.substr(0, opening.size()) != opening) {
      kept.problem = "its row " + std::to_string(kept.rows + 1) + " is not case " +
                     std::to_string(kept.rows) + " of this sweep file";
      return kept;
    }
    ++kept.rows;
    start = i + 1;
    kept.length = start;
  }
  return kept;
}

}  // namespace slurox::cli

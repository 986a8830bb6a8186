// The page of a sweep's folder: its cases as sweep.csv lists them and, for an
// ensemble, the bands of each series (a fan chart and its table, from
// bands.csv) and the sensitivities (a tornado of the final height and the
// table, from sensitivity.csv). Every header carries the unit its table's
// units line gives it.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/csv_table.h"
#include "report/html_text.h"
#include "report/report_sections.h"
#include "slurox/report.hpp"

namespace slurox::inline v1 {
namespace {

namespace fs = std::filesystem;
using report::Chart;
using report::ChartSeries;
using report::Page;
using report::Scale;
using report::Table;

// More rows than this make the cases' table a listing nobody reads on a page:
// the rest are in sweep.csv.
constexpr std::size_t kMostCaseRows = 200;
// Bands from the outermost in: palest first.
constexpr const char* kBandColours[] = {"#c6dbef", "#9ecae1", "#6baed6", "#4292c6"};

// Empty entries are kept, so positions still match the columns: "m,,d" gives "m", "" and "d". At
// the last entry comma is npos, substr takes the rest of the line and the loop ends before the
// wrapped start is used.
std::vector<std::string> split_units(std::string line) {
  std::vector<std::string> units;
  std::size_t start = 0;
  for (std::size_t comma = 0; comma != std::string::npos; start = comma + 1) {
    comma = line.find(',', start);
    units.push_back(line.substr(start, comma - start));
  }
  return units;
}

// The units of the columns, from the comment line "# units: a,b,c"; none
// when the table has no such line.
std::vector<std::string> column_units(const Table& t) {
  for (const std::string& line : t.comments()) {
    // Searching backwards from position 0 tests the prefix alone, so a " series units: " line does
    // not match. The 8 is the length of the prefix, as 15 is below for the longer one; change them
    // together.
    if (line.rfind(" units: ", 0) == 0) return split_units(line.substr(8));
  }
  return {};
}

// The unit of each series of bands.csv, from "# series units: height m,...".
std::map<std::string, std::string> series_units(const Table& t) {
  std::map<std::string, std::string> units;
  for (const std::string& line : t.comments()) {
    if (line.rfind(" series units: ", 0) != 0) continue;
    for (const std::string& entry : split_units(line.substr(15))) {
      const std::size_t space = entry.find(' ');
      // Cut at the first space only, since a unit may hold spaces itself: "height length unit"
      // maps height to "length unit", a wording that sweep_units_text looks for.
      if (space != std::string::npos) units[entry.substr(0, space)] = entry.substr(space + 1);
    }
  }
  return units;
}

std::string with_unit_of(const std::string& name, const std::string& unit) {
  // A column without a unit keeps its bare name rather than getting empty brackets.
  return unit.empty() ? name : name + " (" + unit + ")";
}

void write_cases_section(Page& page, const Table& sweep) {
  page.heading("Cases");
  const std::vector<std::string> units = column_units(sweep);
  std::vector<std::string> header;
  for (std::size_t k = 0; k < sweep.header().size(); ++k) {
    // A table with no units line, or with fewer units than columns, still gets all its headers.
    header.push_back(with_unit_of(sweep.header()[k], k < units.size() ? units[k] : ""));
  }
  std::vector<std::vector<std::string>> rows;
  for (std::size_t row = 0; row < sweep.rows() && row < kMostCaseRows; ++row) {
    std::vector<std::string> fields;
    // The fields are passed on as text, not read as numbers, so words and digits appear as the
    // table holds them.
    for (const std::string& column : sweep.header()) fields.push_back(sweep.text(row, column));
    rows.push_back(std::move(fields));
  }
  // Counts all cases, not only the rows shown, and names the limit when the two differ.
  page.paragraph("The sweep's folder holds " + std::to_string(sweep.rows()) + " case" +
                 (sweep.rows() == 1 ? "" : "s") + " in sweep.csv" +
                 (sweep.rows() > kMostCaseRows
                      ? "; the first " + std::to_string(kMostCaseRows) + " are shown."
                      : "."));
  page.table(header, rows);
}

// The percentile columns of bands.csv: p5, p50, p95 and so on, in order.
std::vector<std::string> percentile_columns(const Table& bands) {
  std::vector<std::string> columns;
  for (const std::string& name : bands.header()) {
    // Goes by the name alone: a longer column name starting with 'p' is taken for a percentile,
    // and the rest of it is printed as its number. The order of the header is kept, and the bands
    // rely on it being ascending.
    if (name.size() > 1 && name.front() == 'p') columns.push_back(name);
  }
  return columns;
}

void write_bands_section(Page& page, const Table& bands) {
  page.heading("Bands");
  const std::vector<std::string> percentiles = percentile_columns(bands);
  const std::map<std::string, std::string> units = series_units(bands);
  const std::vector<std::string> column = column_units(bands);
  // The time unit is found by position: time is taken to be the second column of bands.csv.
  const std::string time_unit = column.size() > 1 ? column[1] : "";
  std::vector<std::string> series;
  for (std::size_t row = 0; row < bands.rows(); ++row) {
    const std::string name = bands.text(row, "series");
    // Keeps the order in which the series first appear in the table, which is then the order of
    // the figures.
    if (std::find(series.begin(), series.end(), name) == series.end()) series.push_back(name);
  }
  page.paragraph("The percentiles " + [&] {
    std::string list;
    // Drops the 'p', so p5, p50 and p95 read "5, 50, 95".
    for (const std::string& p : percentiles) list += (list.empty() ? "" : ", ") + p.substr(1);
    return list;
  }() + " of each series over the cases that give it, at the times most cases list.");
  for (const std::string& name : series) {
    const auto unit = units.find(name);
    const std::string unit_word = unit == units.end() ? "" : unit->second;
    // The times where every percentile is defined.
    std::vector<double> times;
    // One curve for each percentile, all parallel to times.
    std::vector<std::vector<double>> values(percentiles.size());
    for (std::size_t row = 0; row < bands.rows(); ++row) {
      if (bands.text(row, "series") != name) continue;
      std::vector<double> at;
      for (const std::string& p : percentiles) at.push_back(bands.number(row, p));
      const double time = bands.number(row, "time");
      if (!std::isfinite(time) ||
          !std::all_of(at.begin(), at.end(), [](double v) { return std::isfinite(v); })) {
        // A row lacking even one percentile is dropped whole, so the curves keep equal lengths and
        // an upper and a lower one can be joined into an area.
        continue;
      }
      times.push_back(time);
      for (std::size_t k = 0; k < at.size(); ++k) values[k].push_back(at[k]);
    }
    // A single time spans no area, so the series gets no figure; its rows are still in the table
    // below.
    if (times.size() < 2) continue;
    Chart fan{"",
              "Bands of " + name,
              with_unit_of("time", time_unit),
              with_unit_of(name, unit_word),
              Scale::Linear,
              Scale::Linear,
              {}};
    const std::size_t n = percentiles.size();
    // Pairs the percentiles from the outside in. With p5, p25, p50, p75 and p95 the bands are 5 to
    // 95 and then 25 to 75, and p50 is left for the line. The widest has to come first, because
    // later series paint over earlier ones.
    for (std::size_t k = 0; k < n / 2; ++k) {
      ChartSeries band{percentiles[k].substr(1) + " to " + percentiles[n - 1 - k].substr(1) + " %",
                       times, values[n - 1 - k], kBandColours[std::min<std::size_t>(k, 3)]};
      // Goes forward along the upper curve and back along the lower, so times 1, 2, 3 become 1, 2,
      // 3, 3, 2, 1. Without the reversal the outline would cross itself.
      band.x.insert(band.x.end(), times.rbegin(), times.rend());
      band.y.insert(band.y.end(), values[k].rbegin(), values[k].rend());
      band.filled = true;
      fan.series.push_back(std::move(band));
    }
    // Only an odd number of percentiles has a middle one; it is added last so that it lies on top
    // of the bands.
    if (n % 2 == 1) {
      fan.series.push_back({"median (" + percentiles[n / 2].substr(1) + " %)", times,
                            values[n / 2], "#08306b"});
    }
    page.figure(fan);
  }
  std::vector<std::string> header{"series", with_unit_of("time", time_unit), "cases"};
  // The rows mix series of different units, so the header cannot name one; the first field of each
  // row carries it.
  for (const std::string& p : percentiles) header.push_back(p.substr(1) + " % (series unit)");
  std::vector<std::vector<std::string>> rows;
  for (std::size_t row = 0; row < bands.rows(); ++row) {
    const std::string name = bands.text(row, "series");
    const auto unit = units.find(name);
    std::vector<std::string> fields{unit == units.end() ? name : name + " (" + unit->second + ")",
                                    bands.text(row, "time"), bands.text(row, "cases")};
    for (const std::string& p : percentiles) {
      const double v = bands.number(row, p);
      // Undefined percentiles show as a dash here, which also lists the rows the figures had to
      // leave out.
      fields.push_back(std::isfinite(v) ? report::figure_text(v) : "-");
    }
    rows.push_back(std::move(fields));
  }
  page.table(header, rows);
}

void write_sensitivity_section(Page& page, const Table& sensitivity) {
  page.heading("Sensitivity");
  const std::vector<std::string> column = column_units(sensitivity);
  const std::string time_unit = column.size() > 1 ? column[1] : "";
  struct Bar {
    std::string input;
    double regression;
  };
  std::vector<Bar> bars;
  for (std::size_t row = 0; row < sensitivity.rows(); ++row) {
    const double regression = sensitivity.number(row, "regression");
    // Only the final height goes into the chart, and a coefficient that is not finite gives no
    // bar; the table below still lists every row.
    if (sensitivity.text(row, "output") == "final_height" && std::isfinite(regression)) {
      bars.push_back({sensitivity.text(row, "input"), regression});
    }
  }
  // The largest on top: the last drawn highest.
  std::sort(bars.begin(), bars.end(), [](const Bar& a, const Bar& b) {
    // Sorted by size without the sign, smallest first, because y grows upwards and the last bar
    // ends on top. The sign itself shows in the direction and colour of the bar.
    return std::fabs(a.regression) < std::fabs(b.regression);
  });
  if (bars.empty()) {
    page.paragraph("No varied number moves the final height: there is no tornado to draw.");
  } else {
    page.paragraph("The standardised regression coefficient of the final height on each varied "
                   "key, the largest on top.");
    Chart tornado{"",
                  "Tornado of the final height",
                  "standardised regression coefficient (-)",
                  "varied key",
                  Scale::Linear,
                  Scale::Linear,
                  {}};
    for (std::size_t k = 0; k < bars.size(); ++k) {
      const double y = static_cast<double>(k + 1);
      const double x = bars[k].regression;
      // Corners in order around the rectangle. The first bar with x = -0.4 runs from 0 to -0.4 and
      // from 0.65 to 1.35, in red; bars are 0.7 high on a spacing of 1, so 0.3 stays free between
      // them.
      ChartSeries bar{"", {0.0, x, x, 0.0}, {y - 0.35, y - 0.35, y + 0.35, y + 0.35},
                      x < 0.0 ? "#d62728" : "#1f77b4"};
      bar.filled = true;
      tornado.series.push_back(std::move(bar));
      // Puts the key's name at the middle of its bar; the numbers 1, 2, 3 on this axis would mean
      // nothing.
      tornado.y_named_ticks.push_back({y, bars[k].input});
    }
    tornado.x_includes = {0.0};
    // Leaves a little room beyond the outer bars: three of them reach from 0.65 to 3.35, and the
    // axis takes in 0.4 to 3.6.
    tornado.y_includes = {0.4, bars.size() + 0.6};
    // Grows with the number of bars so that they keep their thickness: five give 240, while three
    // would give 168 and get the minimum of 220.
    page.figure(tornado, 640, std::max(220, 60 + 36 * static_cast<int>(bars.size())));
  }
  const std::vector<std::string> header{"output", with_unit_of("time", time_unit), "input",
                                        "cases", "rank correlation (-)", "regression (-)"};
  std::vector<std::vector<std::string>> rows;
  for (std::size_t row = 0; row < sensitivity.rows(); ++row) {
    std::vector<std::string> fields;
    // This loop and the next fill the fields in the order of the header above, so a column added
    // to one must be added to the other.
    for (const char* name : {"output", "time", "input", "cases"}) {
      const std::string text = sensitivity.text(row, name);
      fields.push_back(text.empty() ? "-" : text);
    }
    for (const char* name : {"rank_correlation", "regression"}) {
      const double v = sensitivity.number(row, name);
      fields.push_back(std::isfinite(v) ? report::figure_text(v) : "-");
    }
    rows.push_back(std::move(fields));
  }
  page.table(header, rows);
}

// The units of the sweep in words, from its bands' units lines.
std::string sweep_units_text(const fs::path& folder) {
  if (!fs::exists(folder / "bands.csv")) return "those of the base case, in each column's header";
  const Table bands(folder / "bands.csv");
  const std::map<std::string, std::string> units = series_units(bands);
  const std::vector<std::string> column = column_units(bands);
  const auto length = units.find("height");
  const auto stress = units.find("base_excess_pore_pressure");
  // All three units are needed for the sentence; if one cannot be found, the page refers to the
  // column headers instead of naming only some.
  if (length == units.end() || stress == units.end() || column.size() < 2) {
    return "those of the base case, in each column's header";
  }
  if (length->second == "length unit") return "consistent units (none declared)";
  // With height in m, the base pressure in kPa and time in d this reads "m, kPa, d".
  return length->second + ", " + stress->second + ", " + column[1];
}

}  // namespace

// A folder that also holds case.toml does not count as a sweep. The error_code forms make an
// unreadable or missing path answer false instead of throwing.
bool is_sweep_folder(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / "sweep.csv", error) &&
         !fs::exists(folder / "case.toml", error);
}

std::string sweep_report_html(const fs::path& folder, std::string_view title) {
  if (!is_sweep_folder(folder)) {
    throw std::runtime_error(folder.string() + " holds no sweep.csv: not the folder of a sweep");
  }
  // The page's sections need a case and a result; a sweep's are its tables.
  const Case none;
  // Page keeps references to both objects, so they have to be named locals that outlive it;
  // temporaries passed to the constructor would leave them dangling.
  const Result nothing;
  Page page(none, nothing);
  write_cases_section(page, Table(folder / "sweep.csv"));
  if (fs::exists(folder / "bands.csv")) {
    write_bands_section(page, Table(folder / "bands.csv"));
  } else {
    page.heading("Bands");
    page.paragraph("The sweep varies no key at random: it has no bands (bands.csv) and no "
                   "sensitivities.");
  }
  // A missing sensitivity.csv simply gives no section.
  if (fs::exists(folder / "sensitivity.csv")) {
    write_sensitivity_section(page, Table(folder / "sensitivity.csv"));
  }
  const std::string shown =
      title.empty() ? std::string("slurox sweep") : "slurox sweep: " + std::string(title);
  return report::page_html(page, shown, sweep_units_text(folder));
}

}  // namespace slurox::inline v1

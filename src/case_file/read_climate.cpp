/*
 * Turns the section [climate] of a case and the CSV it names into a Climate. read_climate joins
 * the path in the key series to the case's folder, read_climate_series loads that file under a
 * size limit, and parse_climate_series splits its lines into rows. The two lower functions report
 * by throwing std::runtime_error; read_climate catches it and records it as a problem of the key,
 * so that the section's other keys are still read.
 */
#include "case_file/read_climate.h"

#include <limits>
#include <stdexcept>
#include <string>

#include "case_file/bounded_file.h"
#include "case_file/data_lines.h"
#include "model/key_rules.h"
#include "model/key_table.h"

namespace slurox::case_file {
namespace {

constexpr std::string_view kHeader = "time,rainfall,evaporation";

std::string_view trimmed(std::string_view field) {
  while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  return field;
}

// A field of a row: NaN when empty (a gap, refused by the check with its
// row), else a finite number.
double field_value(std::string_view field, std::string_view what, const std::string& where) {
  field = trimmed(field);
  // Tested after the trim, so a field of blanks alone is a gap too.
  if (field.empty()) return std::numeric_limits<double>::quiet_NaN();
  return finite_field(field, what, where);
}

}  // namespace

std::vector<ClimateRow> parse_climate_series(std::string_view text, std::string_view name) {
  const std::string file(name);
  std::vector<ClimateRow> rows;
  bool header = false;
  for (const auto& [line, where] : data_lines(text, name)) {
    std::vector<std::string_view> fields;
    // Each comma ends a field and the rest of the line is the last one, so empty fields keep their
    // place: "30,,0.0035" gives "30", "" and "0.0035", and a trailing comma adds an empty field.
    for (std::size_t from = 0;;) {
      const std::size_t comma = line.find(',', from);
      fields.push_back(line.substr(from, comma == std::string_view::npos ? comma : comma - from));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    if (!header) {
      std::string names;
      for (std::string_view f : fields) names += (names.empty() ? "" : ",") + std::string(trimmed(f));
      if (names != kHeader) {
        throw std::runtime_error(where + ": expected the header " + std::string(kHeader));
      }
      header = true;
      continue;
    }
    if (fields.size() != 3) {
      throw std::runtime_error(where + ": a row holds " + std::to_string(fields.size()) +
                               " fields, not the three of time, rainfall, evaporation");
    }
    rows.push_back({field_value(fields[0], "time", where),
                    field_value(fields[1], "rainfall", where),
                    field_value(fields[2], "evaporation", where)});
  }
  // Reached without a header only when the text has no data line; a header alone gives an empty
  // series.
  if (!header) throw std::runtime_error(file + " holds no header " + std::string(kHeader));
  return rows;
}

std::vector<ClimateRow> read_climate_series(const std::filesystem::path& file) {
  const std::string name = file.string();
  BoundedText read = read_bounded_file(file, kMaxClimateSeriesBytes);
  switch (read.status) {
    case FileRead::Read: return parse_climate_series(read.text, name);
    case FileRead::CannotOpen: throw std::runtime_error("cannot open " + name);
    case FileRead::Folder: throw std::runtime_error(name + " is a folder, not a climate series");
    case FileRead::NotRegular:
      throw std::runtime_error(name + " is not a regular file, not a climate series");
    case FileRead::TooLarge:
      throw std::runtime_error(name + " is larger than " + size_text(kMaxClimateSeriesBytes) +
                               ": not a climate series");
    case FileRead::Failed: break;
  }
  throw std::runtime_error("cannot read " + name);
}

void read_climate(Section s, const std::filesystem::path& base, std::optional<Climate>& climate) {
  if (!s.present()) return;
  Climate k;
  // No text comes back both for a missing key and for one whose value was not accepted; only the
  // missing key is reported below.
  if (const auto series =
          s.text("series", "the climate file: columns time, rainfall, evaporation")) {
    // An absolute path in the case replaces base, by the rule of the path operator.
    k.series = base / *series;
    // On failure the rows stay empty while the path is kept.
    try {
      k.rows = read_climate_series(k.series);
    } catch (const std::runtime_error& error) {
      s.problem("series", *series, " = \"" + *series + "\": " + error.what());
    }
  } else if (!s.has("series")) {
    s.section_problem(" lacks the key series: the climate file, columns time, rainfall, "
                      "evaporation, such as series = \"climate.csv\"");
  }
  if (const auto as = s.word("as", "rates per time from each row, or totals per row",
                             {"rate", "total"}, Need::Optional)) {
    k.as = *as == 0 ? Climate::Given::Rate : Climate::Given::Total;
  }
  k.evaporation_factor =
      s.number(keys::evaporation_factor, Need::Optional, k.evaporation_factor);
  if (s.has(keys::decant_depth.name)) {
    k.decant_depth = s.number(keys::decant_depth, Need::Optional);
  }
  s.report_unknown(key_names("climate"));
  // Assigned even when problems were recorded: a value here means that the section is present, not
  // that it is valid.
  climate = k;
}

}  // namespace slurox::case_file

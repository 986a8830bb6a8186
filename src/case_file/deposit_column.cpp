/*
 * Writes the cells of a deposit's column as comma-separated text and reads that text back into the
 * same doubles. Reading passes from the bounded file read to the parser, which takes its lines
 * from data_lines and cuts each with next_field. Writer and parser share kHeader, so a change of
 * columns has to be made in both. A failed read or a bad row ends in a std::runtime_error, which
 * the case reader reports at continue_from.
 */
#include "case_file/deposit_column.h"

#include <charconv>
#include <ostream>
#include <stdexcept>
#include <string>

#include "case_file/bounded_file.h"
#include "case_file/data_lines.h"
#include "slurox/units.hpp"

namespace slurox::case_file {
namespace {

constexpr std::string_view kHeader = "material,solids,void_ratio,largest_stress";

std::string shortest(double x) {
  char text[32];
  // Without a precision, to_chars gives the fewest digits that read back as the same double,
  // whatever the locale. That takes at most 24 characters, as in -2.2250738585072014e-308, so 32
  // hold it.
  const auto written = std::to_chars(text, text + sizeof text, x);
  return std::string(text, written.ptr);
}

// The next comma-separated field of a row, advancing `rest`.
std::string_view next_field(std::string_view& rest) {
  const std::size_t comma = rest.find(',');
  const std::string_view field = rest.substr(0, comma);
  // Without a comma the field is the whole rest and `rest` becomes empty, so further calls give
  // empty fields: "clay,0.008" yields "clay", then "0.008", then "".
  rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
  return field;
}

}  // namespace

void write_deposit_column(std::ostream& out, const std::vector<DepositCell>& cells,
                          const Units& units) {
  out << "# units: -," << unit_of(units, Quantity::Length) << ",-,"
      << unit_of(units, Quantity::Stress) << '\n'
      << kHeader << '\n';
  for (const DepositCell& cell : cells) {
    out << cell.material << ',' << shortest(cell.solids) << ',' << shortest(cell.void_ratio) << ','
        << shortest(cell.largest_stress) << '\n';
  }
}

std::vector<DepositCell> parse_deposit_column(std::string_view text, std::string_view name) {
  const std::string file(name);
  std::vector<DepositCell> cells;
  bool header = false;
  for (const auto& [text_of_line, where] : data_lines(text, name)) {
    std::string_view line = text_of_line;
    if (!header) {
      // The first data line has to match exactly, so that columns in another order are refused
      // instead of being read into the wrong members.
      if (line != kHeader) {
        throw std::runtime_error(where + ": expected the header " + std::string(kHeader));
      }
      header = true;
      continue;
    }
    DepositCell cell;
    cell.material = std::string(next_field(line));
    if (cell.material.empty()) throw std::runtime_error(where + ": a row names no material");
    cell.solids = finite_field(next_field(line), "solids", where);
    cell.void_ratio = finite_field(next_field(line), "void ratio", where);
    cell.largest_stress = finite_field(next_field(line), "largest stress", where);
    // Text left after four fields means a longer row: "clay,1,2,3,4" leaves "4".
    if (!line.empty()) {
      throw std::runtime_error(where + ": \"" + std::string(line) +
                               "\" follows the four fields of a cell");
    }
    cells.push_back(std::move(cell));
  }
  // Reached with no cells when the text is empty or stops after its header.
  if (cells.empty()) throw std::runtime_error(file + " holds no cell of a column");
  return cells;
}

std::vector<DepositCell> read_deposit_column(const std::filesystem::path& file) {
  const std::string name = file.string();
  BoundedText read = read_bounded_file(file, kMaxDepositColumnBytes);
  switch (read.status) {
    case FileRead::Read: return parse_deposit_column(read.text, name);
    case FileRead::CannotOpen:
      throw std::runtime_error(
          "cannot open " + name +
          ": a deposit continues from the folder of a run of a deposit, whose column.csv "
          "gives each cell's material");
    case FileRead::Folder: throw std::runtime_error(name + " is a folder, not a column of cells");
    case FileRead::NotRegular:
      throw std::runtime_error(name + " is not a regular file, not a column of cells");
    case FileRead::TooLarge:
      throw std::runtime_error(name + " is larger than " + size_text(kMaxDepositColumnBytes) +
                               ": not a column of cells");
    // Leaves the switch for the general message below.
    case FileRead::Failed: break;
  }
  throw std::runtime_error("cannot read " + name);
}

}  // namespace slurox::case_file

#pragma once
// `slurox report DIR [-o FILE]`: the report page of the run a folder holds
// (its case.toml and its tables, slurox/report.hpp), or the page of a sweep's
// folder (its sweep.csv, bands.csv and sensitivity.csv), into DIR/report.html
// or FILE.

#include <filesystem>
#include <iosfwd>

namespace slurox::cli {

struct ReportRequest {
  std::filesystem::path directory;
  std::filesystem::path output;  // empty: DIR/report.html
};

// Returns 0 when the page was written; 2 when the folder holds no run the
// page can be made of (no case.toml nor sweep.csv, a table missing or malformed), when the
// page's place holds a folder or a symbolic link, or another run holds the
// folder; 1 when the page cannot be written.
int report_command(const ReportRequest& request, std::ostream& out, std::ostream& err);

}  // namespace slurox::cli

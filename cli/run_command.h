#pragma once
// `slurox run CASE.toml [-o DIR] [--force] [--quiet] [--png]` once the case is
// read: runs it through the library (slurox::run) with the system's files
// written into the run folder and its console records into console.log, and
// writes from the run's Result the CSV tables, summary.json and the figures
// (SVG, and PNG with --png); the summary goes to `out`, problems (and the
// progress line) to `err`.

#include <filesystem>
#include <iosfwd>
#include <string>

#include "slurox/case.hpp"

namespace slurox::cli {

struct RunRequest {
  std::filesystem::path directory;  // the run folder, created when missing
  bool replace = false;             // --force: replace an earlier run in the folder
  bool progress = false;            // a progress line on `err` while the case runs
  bool png = false;                 // --png: the figures as PNG too
  bool report = false;              // --report: the report page, report.html
  std::string case_text;            // the case file as given, shown in the report
  std::string title;                // the report's title: the case file's name
};

// Returns the exit status: 0 for an end of run with every file written; the
// run's status for a stop; 2 when the folder cannot be used (nothing is
// written then); 1 when a run that ended normally could not write a file;
// 128 + the signal when one asked the program to stop (cli/interruption.h):
// the run is then cancelled at its next step and writes its files as at any
// end, summary.json's message saying by which signal.
int run_command(const Case& run_case, const RunRequest& request, std::ostream& out,
                std::ostream& err);

}  // namespace slurox::cli

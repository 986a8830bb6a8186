// slurox: runs a consolidation case described in a TOML case file.
//
//   slurox run CASE.toml [--output-dir DIR] [--quiet]
//   slurox check CASE.toml
//
// The run's console records go to stdout (none with --quiet); problems and the
// closing summary go to stderr.
//
// Exit status: 0 for an end of run; the run's status for a stop (2 refused
// input, 3 numerical failure, 4 minimum void ratio); 2 for a case file or
// command line that cannot be run; 1 when the results could not be written.

#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>

#include <CLI/CLI.hpp>

#include "cli/case_description.h"
#include "cli/case_file.h"
#include "cli/console_tail.h"
#include "cli/csv_export.h"
#include "cli/report.h"
#include "cli/result_store.h"
#include "slurox/session.hpp"

namespace {

constexpr int kBadUsage = 2;
constexpr int kWriteFailure = 1;

// Lines of the run's console kept to show why a run stopped.
constexpr std::size_t kKeptConsoleLines = 4;

namespace fs = std::filesystem;
using slurox::cli::Case;
using slurox::cli::CaseError;

bool load(const fs::path& case_path, Case& run_case) {
  try {
    run_case = slurox::cli::read_case_file(case_path);
    return true;
  } catch (const CaseError& error) {
    for (const std::string& problem : error.problems()) std::cerr << problem << "\n";
    const std::size_t count = error.problems().size();
    std::cerr << "slurox: " << count << " problem" << (count == 1 ? "" : "s")
              << " in the case file " << case_path.string() << "\n";
    return false;
  }
}

int check_case(const fs::path& case_path) {
  Case run_case;
  if (!load(case_path, run_case)) return kBadUsage;
  std::cout << case_path.string() << ": a valid case\n";
  slurox::cli::write_case_description(std::cout, run_case);
  return 0;
}

int run_case_file(const fs::path& case_path, fs::path directory, bool quiet) {
  Case run_case;
  if (!load(case_path, run_case)) return kBadUsage;

  if (directory.empty()) directory = case_path.stem().string() + "-results";
  std::error_code error;
  fs::create_directories(directory, error);
  if (error || !fs::is_directory(directory)) {
    std::cerr << "slurox: cannot create the output directory " << directory.string() << ": "
              << (error ? error.message() : "a file of that name exists") << "\n";
    return kBadUsage;
  }

  slurox::cli::ConsoleTail console_buffer(quiet ? nullptr : std::cout.rdbuf(), kKeptConsoleLines);
  std::ostream console(&console_buffer);
  std::istringstream no_console_input;  // the program never answers a console question

  slurox::cli::ResultStore results(run_case.inputs.NO);
  slurox::RunInputs inputs = run_case.run_inputs();
  // The session outlives the summary: the result's final column is its storage.
  slurox::Session session(directory, console, no_console_input);
  const slurox::RunResult result = session.run(inputs, results.arrays());
  console.flush();

  const bool written = slurox::cli::write_csv_files(directory, results);
  if (result.status != 0 && quiet) {
    std::cerr << "slurox: the run's last console lines:\n";
    for (const std::string& line : console_buffer.last_lines()) std::cerr << "  " << line << "\n";
  }
  // The summary goes to stderr, so that redirecting stdout keeps the console
  // records apart from it.
  slurox::cli::write_run_summary(std::cerr, result, results, directory);
  if (!written) {
    std::cerr << "slurox: cannot write profiles.csv and timeseries.csv in " << directory.string()
              << "\n";
    if (result.status == 0) return kWriteFailure;
  }
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"slurox: one-dimensional large-strain consolidation of a soft saturated layer"};
  app.set_version_flag("--version", "slurox " SLUROX_VERSION);
  app.require_subcommand(1);

  std::string case_path;
  std::string output_dir;
  bool quiet = false;

  CLI::App* run = app.add_subcommand("run", "Run a case file and write its results");
  run->add_option("case", case_path, "The case file (TOML)")->required();
  run->add_option("-o,--output-dir", output_dir,
                  "Directory for the result files, created when missing (default: NAME-results "
                  "in the current directory, NAME being the case file's name without .toml)");
  run->add_flag("-q,--quiet", quiet, "Do not show the run's console records");

  CLI::App* check = app.add_subcommand("check", "Check a case file without running it");
  check->add_option("case", case_path, "The case file (TOML)")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : kBadUsage;
  }

  if (check->parsed()) return check_case(case_path);
  return run_case_file(case_path, output_dir, quiet);
}

// slurox: runs a consolidation case described in a TOML case file.
//
//   slurox run CASE.toml [-o DIR] [--force] [--quiet]
//   slurox check CASE.toml
//   slurox plot DIR [-o NAME] [--run N]
//
// A run writes its files and its console records (console.log) into DIR. On a
// terminal, stderr shows a progress line while it runs (none with --quiet);
// the closing summary goes to stdout, problems to stderr.
//
// Exit status: 0 for an end of run; the run's status for a stop (2 refused
// input, 3 numerical failure, 4 minimum void ratio); 2 for a case file, a
// folder or a command line that cannot be run; 1 when the results could not
// be written (a full disk: said first, on stdout and stderr, before the
// summary).

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "case/case_inputs.h"
#include "cli/case_description.h"
#include "cli/console_tail.h"
#include "cli/csv_export.h"
#include "cli/filling_schedule.h"
#include "cli/plot_command.h"
#include "cli/progress_line.h"
#include "cli/report.h"
#include "cli/result_store.h"
#include "cli/run_folder.h"
#include "cli/summary_json.h"
#include "slurox/case.hpp"
#include "slurox/session.hpp"

namespace {

constexpr int kBadUsage = 2;
constexpr int kWriteFailure = 1;

// Lines of the run's console kept to show why a run stopped.
constexpr std::size_t kKeptConsoleLines = 4;

namespace fs = std::filesystem;
using slurox::Case;
using slurox::CaseError;

// Reads the case and checks it (read_case runs the one check of a case).
bool load(const fs::path& case_path, Case& run_case) {
  try {
    run_case = slurox::read_case(case_path);
    return true;
  } catch (const CaseError& error) {
    for (const slurox::CaseProblem& problem : error.problems()) std::cerr << problem.text << "\n";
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

// The real time of the last output, or the start when there is none.
double last_output_time(const slurox::RunInputs& inputs) {
  if (inputs.NO < 1 || inputs.NO > 50) return inputs.starting_time;
  return inputs.OPT[static_cast<std::size_t>(inputs.NO) - 1];
}

struct RunOptions {
  fs::path directory;
  bool force = false;
  bool quiet = false;
};

int run_case_file(const fs::path& case_path, RunOptions options) {
  // The case is read and refused before anything is written.
  Case run_case;
  if (!load(case_path, run_case)) return kBadUsage;

  fs::path& directory = options.directory;
  if (directory.empty()) directory = case_path.stem().string() + "-results";
  if (const std::string problem = slurox::cli::prepare_run_folder(directory, options.force);
      !problem.empty()) {
    std::cerr << "slurox: " << problem << "\n";
    return kBadUsage;
  }

  std::ofstream console_log(directory / "console.log", std::ios::out | std::ios::binary);
  if (!console_log.is_open()) {
    std::cerr << "slurox: cannot create " << (directory / "console.log").string() << "\n";
    return kBadUsage;
  }
  slurox::cli::ConsoleTail console_buffer(console_log.rdbuf(), kKeptConsoleLines);
  std::ostream console(&console_buffer);
  // What the run asks its console comes from the case: it never waits on the terminal.
  slurox::case_file::CaseInputs case_inputs = slurox::case_file::inputs_of(run_case);
  std::istringstream console_input(case_inputs.console_answers);

  slurox::RunInputs& inputs = case_inputs.inputs;
  slurox::cli::ResultStore results(inputs.NO);
  // Before the run, which rewrites some of its inputs.
  const std::vector<slurox::cli::PlacedHeight> schedule = slurox::cli::placed_heights(inputs);
  std::optional<slurox::cli::ProgressLine> progress;
  if (!options.quiet && ::isatty(STDERR_FILENO) == 1) {
    progress.emplace(std::cerr, inputs.starting_time, last_output_time(inputs));
  }
  // The session outlives the summary: the result's final column is its storage.
  slurox::Session session(directory, console, console_input);
  const slurox::RunResult result =
      session.run(inputs, results.arrays(), progress ? &*progress : nullptr);
  console.flush();
  console_log.flush();
  if (progress) progress->clear();

  const std::string& stop_message = result.message;

  // What could not be written, the run's own files first.
  std::string unwritten = result.write_error;
  const auto unless = [&unwritten](bool written, const char* what) {
    if (!written) unwritten += (unwritten.empty() ? "cannot write " : ", ") + std::string(what);
  };
  unless(console_log.good(), "console.log");
  unless(slurox::cli::write_csv_files(directory, results), "the CSV tables");
  unless(slurox::cli::write_schedule_file(directory, schedule), "schedule.csv");
  // summary.json says it too: a script must not take the run's figures for
  // those of its files.
  std::string summary_message = stop_message;
  if (!unwritten.empty()) {
    summary_message += (summary_message.empty() ? "" : "; ") +
                       ("the results could not be written (" + unwritten + ")");
  }
  unless(slurox::cli::write_summary_file(directory, result, summary_message), "summary.json");
  // Said first, so that nobody reads the summary below as a sound result.
  if (!unwritten.empty()) {
    const std::string line = "slurox: the results could not be written in " +
                             directory.string() + " (" + unwritten + "): its files are incomplete";
    std::cout << line << "\n";
    std::cout.flush();
    std::cerr << line << "\n";
  }
  slurox::cli::write_run_summary(std::cout, result, directory, console_buffer.last_lines());
  std::cout.flush();
  if (!unwritten.empty() && result.status == 0) return kWriteFailure;
  return result.status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"slurox: one-dimensional large-strain consolidation of a soft saturated layer"};
  app.set_version_flag("--version", "slurox " SLUROX_VERSION);
  app.require_subcommand(1);

  std::string case_path;
  std::string output_dir;
  bool force = false;
  bool quiet = false;

  CLI::App* run = app.add_subcommand(
      "run",
      "Run a case file: the result files, console.log (the run's console records), the CSV "
      "tables and summary.json go to the folder, a progress line to a terminal, a summary to "
      "stdout at the end");
  run->add_option("case", case_path, "The case file (TOML)")->required();
  run->add_option("-o,--output-dir", output_dir,
                  "Folder for the result files, created when missing (default: NAME-results "
                  "in the current directory, NAME being the case file's name without .toml)");
  run->add_flag("--force", force,
                "Replace an earlier run in the folder (only the files a run writes are removed)");
  run->add_flag("-q,--quiet", quiet, "Show no progress line");

  CLI::App* check = app.add_subcommand("check", "Check a case file without running it");
  check->add_option("case", case_path, "The case file (TOML)")->required();

  slurox::cli::PlotRequest plot_request;
  std::string plot_dir;
  CLI::App* plot = app.add_subcommand(
      "plot",
      "Draw the results of a run folder: the void-ratio profiles (elevation against void ratio, "
      "one line per output time, with the steady state), the surface height against time on a "
      "log axis (outputs at time 0 or less left out; with the height placed by the filling "
      "schedule of a staged run) and, for a desiccation run, the crust thickness and crack "
      "depth against time, each as SVG and PNG (exit status 1 when the result files cannot be "
      "read or a figure cannot be drawn)");
  plot->add_option("dir", plot_dir, "The run folder (holding vd.out and ts.out)")->required();
  plot->add_option("-o,--output", plot_request.output,
                   "Name of the figures: NAME-profiles.svg, NAME-profiles.png, NAME-height.svg, "
                   "NAME-height.png (and NAME-crust.svg, NAME-crust.png); a folder NAME gets "
                   "profiles.svg, profiles.png, height.svg, height.png (crust.svg, crust.png) "
                   "(default: those in DIR)");
  plot->add_option("--run", plot_request.run,
                   "Which run to draw when the files hold several, from 1 (default: the last)")
      ->check(CLI::PositiveNumber);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : kBadUsage;
  }

  if (check->parsed()) return check_case(case_path);
  if (plot->parsed()) {
    plot_request.directory = plot_dir;
    return slurox::cli::plot_command(plot_request, std::cout, std::cerr);
  }
  return run_case_file(case_path, {output_dir, force, quiet});
}

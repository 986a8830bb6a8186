// slurox: runs a consolidation case described in a TOML case file.
//
//   slurox run CASE.toml [-o DIR] [--force] [--quiet] [--png] [--report]
//   slurox check CASE.toml
//   slurox report DIR [-o FILE]
//   slurox plot DIR [-o NAME] [--run N] [--force] [--png]
//   slurox sweep SWEEP.toml [-j N] [-o DIR] [--files] [--force | --resume] [--quiet]
//                [--scheduler tcp://HOST:PORT]
//   slurox calibrate CASE.toml OBSERVATIONS.csv [--profiles FILE] [--vary A1,B1,C,D]
//                    [-o DIR] [-j N] [--samples N] [--force]
//
// A run writes its files, its console records (console.log), the CSV tables,
// summary.json and the figures (SVG; PNG too with --png), all from the run's
// Result, into DIR. On a
// terminal, stderr shows a progress line while it runs (none with --quiet);
// the closing summary goes to stdout, problems to stderr.
//
// Exit status: 0 for an end of run; the run's status for a stop (2 refused
// input, 3 numerical failure, 4 minimum void ratio); 2 for a case file, a
// folder or a command line that cannot be run; 1 when the results could not
// be written (a full disk: said first, on stdout and stderr, before the
// summary); 128 + the signal when SIGINT, SIGTERM or SIGHUP asked a run or a
// sweep to stop (the run is cancelled at its next step and its files written
// as at any end; a sweep runs no further case and writes the rows of those
// that ended). A sweep's status is 0 when its cases ran, whatever each gave
// (sweep.csv holds their statuses); 2 for a sweep file, a folder or a command
// line that cannot be used; 1 when sweep.csv or the files of a case (with
// --files) could not be written. A
// calibration (run by the Python package, cli/calibrate_command.h) gives 0
// when fitted, 2 for a case, an observation file, a folder or a command line
// that cannot be used, or no Python or package to run it, and 1 when the fit
// failed or its files could not be written.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/calibrate_command.h"
#include "cli/case_description.h"
#include "cli/interruption.h"
#include "cli/plot_command.h"
#include "cli/report_command.h"
#include "cli/run_command.h"
#include "cli/sweep_command.h"
#include "slurox/case.hpp"

namespace {

constexpr int kBadUsage = 2;

// A count of one or more, said in those words when it is not (the library's
// own check names the range of a double).
const CLI::Validator kAtLeastOne(
    [](std::string& text) -> std::string {
      std::size_t used = 0;
      long long value = 0;
      try {
        value = std::stoll(text, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used == 0 || used != text.size() || value < 1) {
        return "must be a whole number of at least 1, not " + text;
      }
      return {};
    },
    "N >= 1");

namespace fs = std::filesystem;
using slurox::Case;
using slurox::CaseError;

// Reads the case and checks it (read_case runs the one check of a case).
bool load(const fs::path& case_path, Case& run_case) {
  try {
    run_case = slurox::read_case(case_path);
    for (const std::string& warning : slurox::case_warnings(run_case)) {
      std::cerr << "slurox: warning: " << case_path.string() << ": " << warning << "\n";
    }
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

struct RunOptions {
  fs::path directory;
  bool force = false;
  bool quiet = false;
  bool png = false;
  bool report = false;
};

std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int run_case_file(const fs::path& case_path, RunOptions options) {
  // The case is read and refused before anything is written.
  Case run_case;
  if (!load(case_path, run_case)) return kBadUsage;
  slurox::cli::RunRequest request;
  request.directory = options.directory.empty()
                          ? fs::path(case_path.stem().string() + "-results")
                          : options.directory;
  request.replace = options.force;
  request.progress = !options.quiet && ::isatty(STDERR_FILENO) == 1;
  request.png = options.png;
  request.report = options.report;
  if (options.report) {
    request.case_text = text_of(case_path);
    request.title = case_path.stem().string();
  }
  return slurox::cli::run_command(run_case, request, std::cout, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  // A write past a limit on the size of a file fails, and is reported as on
  // a full disk, rather than ending the program with nothing said.
  slurox::cli::ignore_file_size_signal();
  CLI::App app{"slurox: one-dimensional large-strain consolidation of a soft saturated layer"};
  app.set_version_flag("--version", "slurox " SLUROX_VERSION);
  app.require_subcommand(1);

  std::string case_path;
  std::string output_dir;
  bool force = false;
  bool quiet = false;
  bool png = false;
  bool report = false;

  CLI::App* run = app.add_subcommand(
      "run",
      "Run a case file: the result files, console.log (the run's console records), the CSV "
      "tables (profiles.csv, steady_state.csv, history.csv, timeseries.csv), summary.json and "
      "the figures (SVG; PNG too with --png) go to "
      "the folder, a progress line to a terminal, a summary to stdout at the end");
  run->add_option("case", case_path, "The case file (TOML)")->required();
  run->add_option("-o,--output-dir", output_dir,
                  "Folder for the result files, created when missing (default: NAME-results "
                  "in the current directory, NAME being the case file's name without .toml)");
  run->add_flag("--force", force,
                "Replace an earlier run in the folder (only the files a run writes are removed)");
  run->add_flag("-q,--quiet", quiet, "Show no progress line");
  run->add_flag("--png", png,
                "Draw the figures as PNG (1000 x 750 pixels) too, not only as SVG; a PNG "
                "costs more than the rest of a small run");
  run->add_flag("--report", report,
                "Write report.html too: one self-contained page of the case, the summary, the "
                "water balance and the figures (as `slurox report DIR` makes it)");

  CLI::App* check = app.add_subcommand("check", "Check a case file without running it");
  slurox::cli::ReportRequest report_request;
  std::string report_dir;
  CLI::App* report_app = app.add_subcommand(
      "report",
      "Make the report of a run folder: one self-contained HTML page (the case and its laws, the "
      "summary, the water balance, settlement and profile figures as inline SVG, a pond's "
      "periods, the accuracy, the case file), DIR/report.html; of a sweep's folder, its cases, "
      "bands and sensitivities (exit status 2 when the folder holds no run of this version, 1 "
      "when the page cannot be written)");
  report_app->add_option("dir", report_dir,
                         "The run folder (holding case.toml and the tables) or a sweep's folder "
                         "(holding sweep.csv)")
      ->required();
  report_app->add_option("-o,--output", report_request.output,
                         "The page's file (default: DIR/report.html)");
  check->add_option("case", case_path, "The case file (TOML)")->required();

  slurox::cli::PlotRequest plot_request;
  std::string plot_dir;
  CLI::App* plot = app.add_subcommand(
      "plot",
      "Draw the results of a run folder: the void-ratio profiles (elevation against void ratio, "
      "one line per output time, with the steady state), the surface height against time on a "
      "linear or log axis (--time-axis; after every step when the folder holds history.csv, the "
      "outputs marked; on a log axis times 0 or less left out; with the height placed by the filling schedule of a staged "
      "run), the excess pore pressure profiles when the folder holds profiles.csv and, for a "
      "desiccation run, the crust thickness and crack depth against time, each as SVG (and PNG "
      "with --png) (exit status 2 when the result files cannot be read or a figure's place "
      "holds a symbolic link or a folder, 1 when a figure cannot be drawn)");
  plot->add_option("dir", plot_dir, "The run folder (holding vd.out and ts.out)")->required();
  plot->add_option("-o,--output", plot_request.output,
                   "Name of the figures: NAME-profiles.svg, NAME-height.svg (and "
                   "NAME-excess-pressure.svg, NAME-crust.svg; with --png NAME-profiles.png and "
                   "so on); a folder NAME gets profiles.svg, height.svg (excess-pressure.svg, "
                   "crust.svg, the .png) (default: those in DIR)");
  plot->add_option("--run", plot_request.run,
                   "Which run to draw when the files hold several, from 1 (default: the last)")
      ->check(CLI::PositiveNumber);
  plot->add_flag("--force", plot_request.replace,
                 "Remove a symbolic link in the place of a figure (the link, never what it "
                 "points to) and draw the figure there; without it such a link refuses the "
                 "command");
  plot->add_flag("--png", plot_request.png, "Draw the figures as PNG too, not only as SVG");
  plot->add_option("--time-axis", plot_request.time_axis,
                   "The time axis of the height and crust figures: linear or log (default: the "
                   "one the span of the run suits: linear for a staged run or output times "
                   "within a decade of each other, log otherwise)")
      ->check(CLI::IsMember({"linear", "log"}));

  slurox::cli::SweepRequest sweep_request;
  std::string sweep_path;
  CLI::App* sweep = app.add_subcommand(
      "sweep",
      "Run the cases of a sweep file: a base case and the keys it varies, over a grid of values "
      "or Monte Carlo draws (docs/sweep.md); one row per case in DIR/sweep.csv, in the order of "
      "the cases, with the figures of summary.json; a progress line on a terminal");
  sweep->add_option("sweep", sweep_path, "The sweep file (TOML)")->required();
  sweep->add_option("-j,--jobs", sweep_request.threads,
                    "Cases run at once, each on a thread of its own (default: one per core)")
      ->check(kAtLeastOne);
  sweep->add_option("-o,--output-dir", sweep_request.directory,
                    "Folder for sweep.csv, created when missing (default: NAME-results in the "
                    "current directory, NAME being the sweep file's name without .toml)");
  sweep->add_flag("--files", sweep_request.files,
                  "Keep each case's files (those of the run, console.log, the CSV tables, "
                  "summary.json and case.toml) in "
                  "DIR/case-NNNN, NNNN its index from 0; without it no case writes a file");
  CLI::Option* sweep_force = sweep->add_flag(
      "--force", sweep_request.force,
      "Replace an earlier sweep in the folder (sweep.csv, and the files of the runs "
      "in the case folders)");
  sweep->add_flag("--resume", sweep_request.resume,
                  "Carry on an earlier run of the same sweep file in the folder, cut short: its "
                  "rows are kept and the cases after them are run")
      ->excludes(sweep_force);
  sweep->add_flag("-q,--quiet", sweep_request.quiet, "Show no progress line");
  sweep->add_option("--scheduler", sweep_request.scheduler,
                    "Run the cases on the workers of a Dask cluster, its scheduler at this "
                    "address (tcp://HOST:PORT; docs/cluster.md), instead of on this machine's "
                    "threads");

  // Its arguments go as they are to the command in Python, which reads them
  // (and answers --help).
  CLI::App* calibrate = app.add_subcommand(
      "calibrate",
      "Fit constants of a case to measured surface heights (a CSV file of time, height and "
      "optionally sigma), with their errors and a prediction band: DIR/fitted.toml, "
      "DIR/calibration.json, DIR/calibration.png and .svg, a report on stdout "
      "(docs/calibration.md; `slurox calibrate --help` for its options)");
  calibrate->prefix_command();
  calibrate->set_help_flag();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : kBadUsage;
  }

  if (check->parsed()) return check_case(case_path);
  if (report_app->parsed()) {
    report_request.directory = report_dir;
    return slurox::cli::report_command(report_request, std::cout, std::cerr);
  }
  if (calibrate->parsed()) return slurox::cli::calibrate_command(calibrate->remaining(), std::cerr);
  if (sweep->parsed()) {
    slurox::cli::handle_interruptions();
    sweep_request.file = sweep_path;
    if (sweep_request.threads == 0) sweep_request.threads = std::thread::hardware_concurrency();
    return slurox::cli::sweep_command(sweep_request, std::cout, std::cerr);
  }
  if (plot->parsed()) {
    plot_request.directory = plot_dir;
    return slurox::cli::plot_command(plot_request, std::cout, std::cerr);
  }
  slurox::cli::handle_interruptions();
  return run_case_file(case_path, {output_dir, force, quiet, png, report});
}

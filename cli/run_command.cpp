#include "cli/run_command.h"

#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/console_tail.h"
#include "cli/csv_export.h"
#include "cli/figure_data.h"
#include "cli/filling_schedule.h"
#include "cli/interruption.h"
#include "cli/plot.h"
#include "cli/progress_line.h"
#include "cli/report.h"
#include "cli/run_folder.h"
#include "cli/summary_json.h"
#include "slurox/report.hpp"
#include "slurox/run_options.hpp"

namespace slurox::cli {
namespace {

constexpr int kBadUsage = 2;
constexpr int kWriteFailure = 1;

// Lines of the run's console kept to show why a run stopped.
constexpr std::size_t kKeptConsoleLines = 4;

namespace fs = std::filesystem;

// The time of the last output, or the start when there is none.
double last_output_time(const Case& c) {
  const std::vector<double> times = output_times(c.times);
  return times.empty() ? c.times.start : times.back();
}

}  // namespace

int run_command(const Case& run_case, const RunRequest& request, std::ostream& out,
                std::ostream& err) {
  const fs::path& directory = request.directory;
  // Held to the end, through the tables and figures written after the run.
  std::optional<FolderLock> lock;
  if (const std::string problem = prepare_run_folder(directory, request.replace, lock);
      !problem.empty()) {
    err << "slurox: " << problem << "\n";
    return kBadUsage;
  }
  std::ofstream console_log(directory / "console.log", std::ios::out | std::ios::binary);
  if (!console_log.is_open()) {
    err << "slurox: cannot create " << (directory / "console.log").string() << "\n";
    return kBadUsage;
  }
  ConsoleTail console_buffer(console_log.rdbuf(), kKeptConsoleLines);
  std::ostream console(&console_buffer);

  // The height the schedule places, from the case as given.
  const std::vector<PlacedHeight> schedule = placed_heights(run_case);
  std::optional<ProgressLine> progress;
  if (request.progress) progress.emplace(err, run_case.times.start, last_output_time(run_case));

  // A signal that asks the program to stop cancels the run at its next step.
  InterruptionWatch watch(progress ? &*progress : nullptr);
  RunOptions options;
  options.directory = directory;
  options.lock = &*lock;
  options.replace = request.replace;
  options.console = &console;
  options.observer = &watch;
  Result result;
  try {
    result = slurox::run(run_case, options);
  } catch (const CaseError& error) {
    // read_case has checked the case with the same check: not reached.
    for (const CaseProblem& problem : error.problems()) err << problem.text << "\n";
    return kBadUsage;
  }
  console.flush();
  console_log.flush();
  if (progress) progress->clear();

  // What could not be written, the run's own files first.
  std::string unwritten = result.write_error;
  const auto unless = [&unwritten](bool written, const char* what) {
    if (!written) unwritten += (unwritten.empty() ? "cannot write " : ", ") + std::string(what);
  };
  unless(console_log.good(), "console.log");
  const Units& units = run_case.units;
  unless(write_csv_files(directory, result, units), "the CSV tables");
  unless(write_schedule_file(directory, schedule, units), "schedule.csv");
  unless(write_case_file(directory, run_case), "case.toml");
  std::string figure_problem;
  try {
    FigureData figures = figure_data(result, schedule);
    figures.units = units;
    figures.log_time = log_time_axis_suits(run_case);
    figures.periods_start = run_case.times.start;
    draw_figures(figures, figure_files(directory),
                 request.png ? FigureFormats::SvgAndPng : FigureFormats::Svg);
  } catch (const PlotError& error) {
    figure_problem = error.what();
  }
  unless(figure_problem.empty(), "the figures");
  // summary.json says it too: a script must not take the run's figures for
  // those of its files, nor a cancelled run for one that ended of itself.
  const int signal = interrupting_signal();
  std::string summary_message = result.message;
  if (signal != 0 && result.summary.ending == RunEnding::Cancelled) {
    summary_message = interruption_text(signal) + (summary_message.empty() ? "" : "; ") +
                      summary_message;
  }
  if (!unwritten.empty()) {
    summary_message += (summary_message.empty() ? "" : "; ") +
                       ("the results could not be written (" + unwritten + ")");
  }
  unless(write_summary_file(directory, result, summary_message, units), "summary.json");
  if (request.report) {
    // The page shows the message summary.json gives.
    Result shown = result;
    shown.message = summary_message;
    unless(write_report(directory / std::string(kReportFileName), run_case, shown,
                        request.case_text, request.title),
           "report.html");
  }
  // Said first, so that nobody reads the summary below as a sound result.
  if (!unwritten.empty()) {
    const std::string line = "slurox: the results could not be written in " +
                             directory.string() + " (" + unwritten + "): its files are incomplete";
    out << line << "\n";
    out.flush();
    err << line << "\n";
  }
  if (!figure_problem.empty()) err << "slurox: cannot draw the figures: " << figure_problem << "\n";
  if (signal != 0) out << "slurox: " << interruption_text(signal) << "\n";
  write_run_summary(out, result, directory, console_buffer.last_lines(), units);
  out.flush();
  // A signal's status, as for any program it interrupts, even when it came
  // after the run had ended (its files are then those of that end).
  if (signal != 0) return interrupted_status(signal);
  if (!unwritten.empty() && result.summary.status == 0) return kWriteFailure;
  return result.summary.status;
}

}  // namespace slurox::cli

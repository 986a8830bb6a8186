#include "cli/sweep_command.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "cli/interruption.h"
#include "cli/run_folder.h"
#include "cli/sweep_csv.h"
#include "cli/sweep_file.h"
#include "cli/sweep_progress.h"
#include "cli/sweep_run.h"
#include "slurox/case.hpp"

namespace slurox::cli {

namespace {

namespace fs = std::filesystem;

constexpr int kBadUsage = 2;
constexpr int kWriteFailure = 1;

void report_problems(const CaseError& error, const fs::path& file, std::ostream& err) {
  std::set<std::string> others;  // the base case's file, when it has problems
  for (const CaseProblem& problem : error.problems()) {
    err << problem.text << "\n";
    if (problem.file != file.string() && !problem.file.empty()) others.insert(problem.file);
  }
  const std::size_t count = error.problems().size();
  err << "slurox: " << count << " problem" << (count == 1 ? "" : "s") << " in the sweep file "
      << file.string();
  for (const std::string& other : others) err << " and its case file " << other;
  err << "\n";
}

// What keeps the folder from taking the sweep; empty when it can.
std::string folder_problem(const fs::path& directory, const SweepPlan& plan, bool files,
                           bool force) {
  std::error_code error;
  const fs::path csv = directory / "sweep.csv";
  if (fs::is_directory(csv, error)) {
    return csv.string() + " is a folder: the sweep cannot write its table there";
  }
  if (fs::exists(csv, error) && !force) {
    return directory.string() +
           " already holds a sweep (sweep.csv): give --force to replace it, or another folder "
           "with -o";
  }
  if (files && !force && fs::is_directory(directory, error)) {
    // The case folders there, found in one listing rather than one look per case.
    for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("case-", 0) != 0) continue;
      std::size_t index = 0;
      const char* const last = name.data() + name.size();
      const auto [end, failure] = std::from_chars(name.data() + 5, last, index);
      if (failure != std::errc() || end != last || index >= plan.case_count() ||
          case_folder(directory, index) != entry.path()) {
        continue;
      }
      if (!run_files_in(entry.path()).empty()) {
        return entry.path().string() +
               " already holds a run: give --force to replace the sweep, or another folder "
               "with -o";
      }
    }
  }
  if (fs::exists(directory, error) && !fs::is_directory(directory, error)) {
    return directory.string() + " is a file, not a folder";
  }
  fs::create_directories(directory, error);
  if (error) return "cannot create the folder " + directory.string() + ": " + error.message();
  return "";
}

struct Tally {
  std::size_t ended = 0;
  std::size_t stopped = 0;
  std::size_t refused = 0;
  std::size_t cancelled = 0;  // by a signal that asked the sweep to stop
};

}  // namespace

int sweep_command(const SweepRequest& request, std::ostream& out, std::ostream& err) {
  SweepPlan plan;
  try {
    plan = read_sweep(request.file);
  } catch (const CaseError& error) {
    report_problems(error, request.file, err);
    return kBadUsage;
  }

  const fs::path directory = request.directory.empty()
                                 ? fs::path(request.file.stem().string() + "-results")
                                 : fs::path(request.directory);
  if (const std::string problem = folder_problem(directory, plan, request.files, request.force);
      !problem.empty()) {
    err << "slurox: " << problem << "\n";
    return kBadUsage;
  }
  const fs::path csv_path = directory / "sweep.csv";
  std::ofstream csv(csv_path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!csv.is_open()) {
    err << "slurox: cannot create " << csv_path.string() << "\n";
    return kBadUsage;
  }
  std::vector<std::string> keys;
  for (const SweepKey& key : plan.keys) keys.push_back(key.key);
  write_sweep_header(csv, keys);

  const unsigned threads = std::max(request.threads, 1u);
  std::optional<SweepProgressLine> progress;
  if (!request.quiet && ::isatty(STDERR_FILENO) == 1) progress.emplace(err);

  Tally tally;
  SweepSettings settings;
  settings.threads = threads;
  if (request.files) settings.files = directory;
  settings.replace = request.force;
  settings.row_done = [&](std::size_t index, const SweepRow& row) {
    write_sweep_row(csv, index, plan.values_of(index), row);
    if (row.ending == "refused") {
      ++tally.refused;
    } else if (row.ending == slurox::ending_word(RunEnding::Cancelled)) {
      ++tally.cancelled;
    } else if (row.status == 0) {
      ++tally.ended;
    } else {
      ++tally.stopped;
    }
  };
  settings.progress = [&](std::size_t done, std::size_t total) {
    csv.flush();  // a sweep cut short keeps the rows done
    if (progress) progress->draw(done, total);
  };
  // A signal that asks the program to stop: no further case is begun, the
  // runs under way are cancelled, and the table keeps the rows of the cases
  // begun.
  settings.stop = [] { return interrupting_signal() != 0; };
  const auto start = std::chrono::steady_clock::now();
  run_sweep(plan, settings);
  if (progress) progress->clear();
  csv.close();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  std::array<char, 32> duration{};
  format_duration(duration, elapsed.count());
  const std::size_t total = plan.case_count();
  const std::size_t used = std::min<std::size_t>(threads, total);
  const int signal = interrupting_signal();
  if (signal != 0) {
    const std::size_t begun = tally.ended + tally.stopped + tally.refused + tally.cancelled;
    out << "slurox: " << interruption_text(signal) << ": " << total - begun << " of " << total
        << " case" << (total == 1 ? "" : "s") << " not run, " << tally.cancelled
        << " cancelled\n";
  }
  out << "slurox: " << total << " case" << (total == 1 ? "" : "s") << " in " << duration.data()
      << " on " << used << " thread" << (used == 1 ? "" : "s") << ": " << tally.ended
      << " ended, " << tally.stopped << " stopped, " << tally.refused << " refused\n";
  if (!csv.good()) {
    const std::string line = "slurox: " + csv_path.string() + " could not be written: it is "
                             "incomplete";
    out << line << "\n";
    err << line << "\n";
    return signal != 0 ? interrupted_status(signal) : kWriteFailure;
  }
  out << "  results in " << csv_path.string() << "\n";
  if (request.files) out << "  the files of case N in " << (directory / "case-NNNN").string() << "\n";
  return signal != 0 ? interrupted_status(signal) : 0;
}

}  // namespace slurox::cli

/*
 * Runs one sweep from request to exit status. It reads the plan, connects to the cluster when a
 * scheduler is given, locks and prepares the folder, and reopens sweep.csv with the rows kept from
 * an earlier run on top. The cases then run through run_sweep or the cluster with the same
 * SweepSettings, whose callbacks write the rows, fill the Tally and poll for a signal. What
 * follows the run reads the Tally, the state of the csv stream and the signal to choose the
 * closing lines, the ensemble's outputs and the status. The checks come first because opening
 * sweep.csv empties it.
 */
#include "cli/sweep_command.h"

#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "cli/interruption.h"
#include "cli/sweep_csv.h"
#include "cli/ensemble_netcdf.h"
#include "cli/sweep_ensemble.h"
#include "cli/sweep_folder.h"
#include "cli/sweep_progress.h"
#include "cli/sweep_resume.h"
#include "cli/sweep_units.h"
#include "cli/sweep_run.h"
#include "cli/sweep_cluster.h"
#include "slurox/case.hpp"
#include "sweep/sweep_file.h"

namespace slurox::cli {

namespace {

namespace fs = std::filesystem;

// Returned for everything that fails before a case runs, which includes a cluster that cannot be
// reached and a sweep.csv that cannot be created.
constexpr int kBadUsage = 2;
constexpr int kWriteFailure = 1;

// A problem of the base case carries that case's own file name, so names other than the sweep
// file's are gathered in a set, which gives each once in the closing line however many problems it
// has.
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

// Filled by row_done, which adds each row to exactly one of the five counts, so their sum is the
// number of rows handed over in this run. unwritten_files is kept apart from them: it goes by
// row.unwritten, whatever the ending.
struct Tally {
  std::size_t ended = 0;
  std::size_t stopped = 0;
  std::size_t refused = 0;
  std::size_t cancelled = 0;  // by a signal that asked the sweep to stop
  std::size_t unwritten = 0;  // ended, but their files could not be written
  // The cases whose files could not be written, and what of them.
  std::vector<std::pair<std::size_t, std::string>> unwritten_files;
};

// Cases whose files could not be written, named one a line up to this many;
// the rest are counted (their rows in sweep.csv say it too).
constexpr std::size_t kNamedUnwritten = 10;

// Said on stdout and stderr: nobody takes these cases' folders for sound ones.
void report_unwritten(const Tally& tally, const fs::path& directory, std::ostream& out,
                      std::ostream& err) {
  const auto& cases = tally.unwritten_files;
  for (std::size_t k = 0; k < cases.size() && k < kNamedUnwritten; ++k) {
    const std::string line = "slurox: the files of case " + std::to_string(cases[k].first) +
                             " could not be written in " +
                             case_folder(directory, cases[k].first).string() + " (" +
                             cases[k].second + "): they are incomplete";
    out << line << "\n";
    err << line << "\n";
  }
  // With 13 such cases, ten are named above and this line counts the other 3.
  if (cases.size() > kNamedUnwritten) {
    const std::string line = "slurox: and the files of " +
                             std::to_string(cases.size() - kNamedUnwritten) +
                             " more cases could not be written (their rows say so)";
    out << line << "\n";
    err << line << "\n";
  }
}

}  // namespace

int sweep_command(const SweepRequest& request, std::ostream& out, std::ostream& err) {
  sweeping::SweepPlan plan;
  try {
    plan = sweeping::read_sweep(request.file);
  } catch (const CaseError& error) {
    report_problems(error, request.file, err);
    return kBadUsage;
  }

  // The cluster is reached before anything is written: a sweep that cannot
  // run there leaves no folder behind.
  std::optional<ClusterSweep> cluster;
  if (!request.scheduler.empty()) {
    if (request.files) {
      err << "slurox: --files keeps each case's files in a folder of this machine, and a "
             "cluster's cases run on its workers: give one or the other\n";
      return kBadUsage;
    }
    cluster.emplace();
    // Series are asked for whenever the plan has Monte Carlo keys. Whether earlier rows will be
    // kept, which turns the ensemble off, is not known until the folder is read below.
    if (const std::string problem =
            cluster->start(request.scheduler, plan.samples > 0, plan.profiles);
        !problem.empty()) {
      err << "slurox: " << problem << "\n";
      return kBadUsage;
    }
  }

  // The stem drops the folder as well as the extension: runs/ramp.toml gives ramp-results in the
  // working directory, not beside the sweep file.
  const fs::path directory = request.directory.empty()
                                 ? fs::path(request.file.stem().string() + "-results")
                                 : fs::path(request.directory);
  std::optional<FolderLock> lock;  // held until the last row is written
  // The lock is filled in here but owned by this function, so it lasts until the return and covers
  // the ensemble's tables and figures too.
  if (const std::string problem = prepare_sweep_folder(directory, plan, request.files,
                                                       request.force, lock, request.resume);
      !problem.empty()) {
    err << "slurox: " << problem << "\n";
    return kBadUsage;
  }
  const fs::path csv_path = directory / "sweep.csv";
  // The rows an earlier run of this sweep left, kept as they are.
  KeptRows kept;
  std::string earlier;
  // The old table is read whole into memory because the open below truncates the file. One that
  // belongs to another sweep is refused here, while it is still untouched.
  if (request.resume && fs::exists(csv_path)) {
    std::ifstream in(csv_path, std::ios::binary);
    earlier.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    kept = kept_rows(earlier, plan);
    if (!kept.problem.empty()) {
      err << "slurox: " << csv_path.string() << " is not of this sweep (" << kept.problem
          << "): give --force to replace it, or another folder with -o\n";
      return kBadUsage;
    }
  }
  std::ofstream csv(csv_path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!csv.is_open()) {
    err << "slurox: cannot create " << csv_path.string() << "\n";
    return kBadUsage;
  }
  std::vector<std::string> keys;
  for (const sweeping::SweepKey& key : plan.keys) keys.push_back(key.key);
  // A table written before its units line was kept gets one above its rows.
  if (kept.length == 0 || !kept.has_units_line) csv << sweep_units_line(plan.base.units, keys);
  // kept.length is a number of bytes of the earlier text, so writing no further than that leaves
  // out a row cut short at its end. The kept text brings its own header, hence the header is
  // written only for a new table.
  if (kept.length > 0) {
    csv.write(earlier.data(), static_cast<std::streamsize>(kept.length));
  } else {
    write_sweep_header(csv, keys);
  }

  const unsigned threads = std::max(request.threads, 1u);
  std::optional<SweepProgressLine> progress;
  // The line is drawn on err, so the test is whether the process's stderr is a terminal;
  // redirected to a file, it gets no progress line.
  if (!request.quiet && ::isatty(STDERR_FILENO) == 1) progress.emplace(err);

  // A sweep with Monte Carlo keys is an ensemble: each case's series and
  // final height are kept for its bands and sensitivities.
  const bool ensemble = plan.samples > 0 && kept.rows == 0;
  if (plan.samples > 0 && kept.rows > 0) {
    // The earlier run's tables are of fewer cases than the sweep's.
    std::error_code ignored;
    fs::remove(directory / "bands.csv", ignored);
    fs::remove(directory / "sensitivity.csv", ignored);
    fs::remove(directory / "ensemble.nc", ignored);
    fs::remove(directory / "bands.svg", ignored);
    fs::remove(directory / "tornado.svg", ignored);
  }
  // Both vectors are indexed by case and are empty when there is no ensemble. A height starts as
  // NaN and stays so for a case that gives none, which keeps the other cases at their own index.
  std::vector<CaseSeries> series(ensemble ? plan.case_count() : 0);
  std::vector<double> final_heights(series.size(), std::nan(""));
  Tally tally;
  SweepSettings settings;
  if (ensemble) settings.series = &series;
  settings.profiles = ensemble && plan.profiles;
  settings.threads = threads;
  if (request.files) settings.files = directory;
  // A resumed sweep replaces the files of the cases it runs again.
  settings.replace = request.force || request.resume;
  settings.first = kept.rows;
  // The callback holds csv, plan, tally and final_heights by reference, so they must outlive the
  // run. It appends rows as they arrive: the table is in the order of the cases because the runner
  // hands them over in that order.
  settings.row_done = [&](std::size_t index, const SweepRow& row) {
    write_sweep_row(csv, index, plan.values_of(index), row);
    if (ensemble && row.final_height) final_heights[index] = *row.final_height;
    if (!row.unwritten.empty()) tally.unwritten_files.emplace_back(index, row.unwritten);
    // The order of these tests matters. Refused, cancelled and unwritten cases are told by their
    // ending word, and only the rest are split by status; a refused case, whose status is 2, would
    // otherwise count as stopped.
    if (row.ending == "refused") {
      ++tally.refused;
    } else if (row.ending == slurox::ending_word(RunEnding::Cancelled)) {
      ++tally.cancelled;
    } else if (row.ending == kUnwrittenEnding) {
      ++tally.unwritten;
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
  std::string cluster_problem;
  if (cluster) {
    cluster_problem = cluster->run(plan, settings);
  } else {
    run_sweep(plan, settings);
  }
  if (progress) progress->clear();
  // Closing flushes what is still buffered, and a failure to do so sets the stream's error state.
  // The csv.good() test further down relies on this having happened.
  csv.close();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  std::array<char, 32> duration{};
  format_duration(duration, elapsed.count());
  const std::size_t total = plan.case_count();
  // No more threads are reported than there are cases: 8 threads for 3 cases are reported as 3.
  const std::size_t used = std::min<std::size_t>(threads, total);
  // Read once and kept, so that the messages, the choice to write the ensemble and the exit status
  // agree even if a signal arrives after this point.
  const int signal = interrupting_signal();
  if (signal != 0) {
    // Cancelled cases count as begun. With 10 cases, 2 kept, 3 ended and 1 cancelled, begun is 6
    // and the line says 4 not run, 1 cancelled.
    const std::size_t begun =
        kept.rows + tally.ended + tally.stopped + tally.refused + tally.cancelled + tally.unwritten;
    out << "slurox: " << interruption_text(signal) << ": " << total - begun << " of " << total
        << " case" << (total == 1 ? "" : "s") << " not run, " << tally.cancelled
        << " cancelled\n";
  }
  out << "slurox: " << total << " case" << (total == 1 ? "" : "s") << " in " << duration.data();
  if (cluster) {
    out << " on the cluster at " << request.scheduler << " (" << cluster->workers() << " worker"
        << (cluster->workers() == 1 ? "" : "s") << " at the start)";
  } else {
    out << " on " << used << " thread" << (used == 1 ? "" : "s");
  }
  out << ": " << tally.ended << " ended, " << tally.stopped << " stopped, " << tally.refused
      << " refused";
  if (tally.unwritten > 0) out << ", " << tally.unwritten << " ended unwritten";
  if (cluster && cluster->rerun() > 0) {
    out << "; " << cluster->rerun() << " run again after their worker was lost";
  }
  out << "\n";
  if (!cluster_problem.empty()) {
    const std::string line = "slurox: " + cluster_problem + ": " + csv_path.string() +
                             " holds the rows of the cases before the first not done";
    out << line << "\n";
    err << line << "\n";
    // A signal takes precedence over the failure, so the caller sees the interruption's status
    // even when the cluster ended early too.
    return signal != 0 ? interrupted_status(signal) : kWriteFailure;
  }
  report_unwritten(tally, directory, out, err);
  if (!csv.good()) {
    const std::string line = "slurox: " + csv_path.string() + " could not be written: it is "
                             "incomplete";
    out << line << "\n";
    err << line << "\n";
    return signal != 0 ? interrupted_status(signal) : kWriteFailure;
  }
  std::vector<fs::path> figures;
  // An interrupted sweep lacks the series of the cases not run, so its bands and sensitivities
  // would be those of a part of the ensemble; none are written.
  if (ensemble && signal == 0) {
    std::string unwritten = write_ensemble_tables(directory, plan, series, final_heights);
    if (!write_ensemble_netcdf(directory / "ensemble.nc", plan, series, final_heights)) {
      // ensemble.nc is tried even when a table failed, and its name joins the others, as in
      // "bands.csv, ensemble.nc", so one message covers all three.
      unwritten += (unwritten.empty() ? "" : ", ") + std::string("ensemble.nc");
    }
    if (!unwritten.empty()) {
      const std::string line = "slurox: " + unwritten + " could not be written in " +
                               directory.string();
      out << line << "\n";
      err << line << "\n";
      return kWriteFailure;
    }
    if (const std::string problems =
            draw_ensemble_figures(directory, plan, series, final_heights, figures);
        !problems.empty()) {
      const std::string line = "slurox: the ensemble's figures could not all be drawn: " + problems;
      out << line << "\n";
      err << line << "\n";
      return kWriteFailure;
    }
  }
  out << "  results in " << csv_path.string() << "\n";
  if (kept.rows > 0) {
    out << "  the rows of the first " << kept.rows << " case" << (kept.rows == 1 ? "" : "s")
        << " kept from the earlier run";
    if (plan.samples > 0) {
      out << "; without their series, no bands.csv, sensitivity.csv, ensemble.nc or figures "
             "(run the sweep again without --resume for them)";
    }
    out << "\n";
  }
  if (ensemble && signal == 0) {
    out << "  the ensemble's bands in " << (directory / "bands.csv").string()
        << ", its sensitivities in " << (directory / "sensitivity.csv").string()
        << ", its series in " << (directory / "ensemble.nc").string() << "\n";
    for (const fs::path& figure : figures) out << "  its figure " << figure.string() << "\n";
  }
  if (request.files) out << "  the files of case N in " << (directory / "case-NNNN").string() << "\n";
  // The interruption's status again comes first; files that could not be written decide the status
  // only of a sweep that ran to its end.
  if (signal != 0) return interrupted_status(signal);
  return tally.unwritten_files.empty() ? 0 : kWriteFailure;
}

}  // namespace slurox::cli

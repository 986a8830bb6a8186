#include "cli/sweep_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <fstream>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "cli/csv_export.h"
#include "cli/filling_schedule.h"
#include "cli/run_folder.h"
#include "cli/summary_json.h"
#include "dispatch/case_inputs.h"
#include "slurox/result.hpp"
#include "slurox/run_options.hpp"

namespace slurox::cli {

namespace {

// A run that fails in a way no status foresees (memory exhausted): its row
// says so, and the sweep goes on.
constexpr std::int32_t kFailedStatus = SLUROX_STATUS_NUMERICAL_FAILURE;

SweepRow refused(std::string message) {
  SweepRow row;
  row.ending = "refused";
  row.status = kRefusedStatus;
  row.message = std::move(message);
  return row;
}

SweepRow failed(std::string message) {
  SweepRow row;
  row.ending = std::string(slurox::ending_word(RunEnding::Stopped));
  row.status = kFailedStatus;
  row.message = "the run failed: " + std::move(message);
  return row;
}

std::optional<double> finite(double x) {
  return std::isfinite(x) ? std::optional<double>(x) : std::nullopt;
}

// The row of a run's Result: the one place that reads the Result's form.
SweepRow row_of(const Result& result) {
  const Summary& s = result.summary;
  SweepRow row;
  row.ending = std::string(slurox::ending_word(s.ending));
  row.status = s.status;
  row.message = result.message;
  // The figures of the column, as summary.json gives them: none when the run
  // stopped before its column was built.
  if (!result.final_column.elevation.empty()) {
    row.final_time = finite(s.final_time);
    row.final_height = finite(s.final_height);
    if (s.steady_state_height) row.steady_state_height = finite(*s.steady_state_height);
    row.solids_height = finite(s.solids_height);
    row.top_outflow = finite(s.top_outflow);
    row.bottom_outflow = finite(s.bottom_outflow);
    row.water_balance_error = finite(s.water_balance_error);
    row.message = with_water_balance_note(row.message, s);  // as summary.json's
  }
  row.steps = s.steps;
  row.solves = s.solves;
  return row;
}

// Cancels a case's run once the sweep is asked to stop.
class StopWatch final : public Observer {
 public:
  explicit StopWatch(const std::function<bool()>& stop) : stop_(stop) {}
  Decision on_step(const HistoryRow& /*step*/) override { return answer(); }
  Decision on_output(const Profile& /*output*/) override { return answer(); }

 private:
  Decision answer() const { return stop_() ? Decision::Cancel : Decision::Continue; }
  const std::function<bool()>& stop_;
};

}  // namespace

SweepRow run_sweep_case(const Case& base, const std::vector<CaseChange>& changes,
                        const std::optional<std::filesystem::path>& folder, bool replace,
                        Observer* observer) {
  Case run_case;
  try {
    run_case = with_changes(base, changes);
  } catch (const CaseError& error) {
    return refused(error.problems().empty() ? error.what() : error.problems().front().text);
  }
  RunOptions options;
  options.observer = observer;
  // A sweep's rows and files of a case hold no estimate of the error of the
  // heights unless its case asks ([numerics] error_estimate = true): the
  // estimate's second run would add about half the cost of each case.
  options.error_estimate = false;
  std::ofstream console_log;
  std::optional<FolderLock> lock;
  if (folder) {
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(*folder, error))) {
      return refused(folder->string() + " is a symbolic link: the case's files are not written "
                     "through it");
    }
    // A folder or a console.log that cannot be made (a full disk) is a case
    // whose files could not be written, named as such at the end.
    if (const std::string problem = prepare_run_folder(*folder, replace, lock); !problem.empty()) {
      SweepRow row = refused(problem);
      if (!std::filesystem::is_directory(*folder, error)) row.unwritten = problem;
      return row;
    }
    console_log.open(*folder / "console.log", std::ios::out | std::ios::binary | std::ios::trunc);
    if (!console_log.is_open()) {
      SweepRow row = refused("cannot create " + (*folder / "console.log").string());
      row.unwritten = row.message;
      return row;
    }
    options.directory = *folder;
    options.console = &console_log;
    options.lock = &*lock;
    options.replace = replace;
  }
  // with_changes checked the case: a run of it is not refused for its values.
  Result result;
  try {
    result = slurox::run(run_case, options);
  } catch (const CaseError& error) {
    return refused(error.problems().empty() ? error.what() : error.problems().front().text);
  }
  SweepRow row = row_of(result);
  if (folder) {
    console_log.close();
    std::string unwritten = result.write_error;
    const auto unless = [&unwritten](bool written, const char* what) {
      if (!written) unwritten += (unwritten.empty() ? "cannot write " : ", ") + std::string(what);
    };
    unless(console_log.good(), "console.log");
    // The tables, summary.json and the case, as a run of the program leaves
    // them in its folder.
    unless(write_csv_files(*folder, result, run_case.units), "the CSV tables");
    unless(write_schedule_file(*folder, placed_heights(case_file::inputs_of(run_case).inputs),
                               run_case.units),
           "schedule.csv");
    unless(write_summary_file(*folder, result, result.message), "summary.json");
    unless(write_case_file(*folder, run_case), "case.toml");
    if (!unwritten.empty()) {
      row.message += (row.message.empty() ? "" : "; ") +
                     ("the results could not be written (" + unwritten + ")");
      if (row.status == 0) {
        row.ending = kUnwrittenEnding;
        row.status = kUnwrittenStatus;
      }
      row.unwritten = std::move(unwritten);
    }
  }
  return row;
}

std::filesystem::path case_folder(const std::filesystem::path& folder, std::size_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "case-%04zu", index);
  return folder / name;
}

void run_sweep(const SweepPlan& plan, const SweepSettings& settings) {
  const std::size_t total = plan.case_count();
  std::vector<std::optional<SweepRow>> rows(total);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t done = 0;
  std::atomic<std::size_t> next{0};
  const auto threads = static_cast<std::size_t>(std::max(settings.threads, 1u));
  std::size_t working = std::min(threads, total);  // threads not yet returned
  const bool stoppable = static_cast<bool>(settings.stop);

  const auto work = [&] {
    std::optional<StopWatch> watch;
    if (stoppable) watch.emplace(settings.stop);
    for (;;) {
      const std::size_t i = stoppable && settings.stop() ? total : next.fetch_add(1);
      if (i >= total) break;
      SweepRow row;
      try {
        const std::optional<std::filesystem::path> folder =
            settings.files ? std::optional(case_folder(*settings.files, i)) : std::nullopt;
        row = run_sweep_case(plan.base, plan.changes_of(i), folder, settings.replace,
                             watch ? &*watch : nullptr);
      } catch (const std::exception& error) {
        row = failed(error.what());
      } catch (...) {
        row = failed("an unknown error");
      }
      {
        const std::lock_guard lock(mutex);
        rows[i] = std::move(row);
        ++done;
      }
      changed.notify_one();
    }
    {
      const std::lock_guard lock(mutex);
      --working;
    }
    changed.notify_one();
  };

  std::vector<std::jthread> pool;
  for (std::size_t t = 0; t < std::min(threads, total); ++t) pool.emplace_back(work);

  // The rows go out in the order of the cases, as soon as they can; once
  // every thread has returned, a case without a row was never begun.
  using Clock = std::chrono::steady_clock;
  Clock::time_point next_progress = Clock::now();
  std::size_t handed = 0;
  for (bool finished = false; !finished;) {
    std::vector<std::pair<std::size_t, SweepRow>> ready;
    std::size_t done_now = 0;
    {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, settings.interval, [&] {
        return working == 0 || (handed < total && rows[handed].has_value());
      });
      for (; handed < total; ++handed) {
        if (!rows[handed]) {
          if (working > 0) break;
          continue;
        }
        ready.emplace_back(handed, std::move(*rows[handed]));
        rows[handed].reset();
      }
      done_now = done;
      finished = handed == total;
    }
    if (settings.row_done) {
      for (const auto& [index, row] : ready) settings.row_done(index, row);
    }
    if (settings.progress && (Clock::now() >= next_progress || finished)) {
      settings.progress(done_now, total);
      next_progress = Clock::now() + settings.interval;
    }
  }
}

}  // namespace slurox::cli

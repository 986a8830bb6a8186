// The threads of a sweep: each takes the next case not begun, and the calling
// thread hands the rows in the order of the cases as soon as they can go.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "slurox/sweep.hpp"

namespace slurox::inline v1 {

namespace {

// Cancels a case's run once the sweep is asked to stop.
class StopWatch final : public Observer {
 public:
  // Only a reference to the function is kept, so the function must outlive the watch. In sweep()
  // it is settings.stop, and the threads holding watches are joined before sweep() returns.
  explicit StopWatch(const std::function<bool()>& stop) : stop_(stop) {}
  Decision on_step(const HistoryRow& /*step*/) override { return answer(); }
  Decision on_output(const Profile& /*output*/) override { return answer(); }

 private:
  Decision answer() const { return stop_() ? Decision::Cancel : Decision::Continue; }
  const std::function<bool()>& stop_;
};

// A row has room for one message, so only the first problem is told; an error with no problems
// listed falls back on its what().
std::string first_problem(const CaseError& error) {
  return error.problems().empty() ? error.what() : error.problems().front().text;
}

}  // namespace

// Runs one case and turns a CaseError into a refused row, in which event series and result_out are
// left as they were. Other exceptions pass through to the caller; sweep() makes failed rows of
// them.
SweepRow run_sweep_case(const Case& c, RunOptions options, Observer* observer,
                        CaseSeries* series, Result* result_out, bool profiles) {
  // This replaces an observer already in the options, even when the argument is null.
  options.observer = observer;
  try {
    Result result = run(c, options);
    SweepRow row = summary_row(result);
    row.unwritten = result.write_error;
    if (series) *series = case_series(result, profiles);
    // The move comes last because the row and the series are both read from the result first.
    if (result_out) *result_out = std::move(result);
    return row;
  } catch (const CaseError& error) {
    return refused_row(first_problem(error));
  }
}

// Builds cases as one base plus a list of changes per case. The changed case is made only when its
// index is run, so the many cases are not all held in memory, and changes that do not fit give a
// refused row for that index alone.
SweepCases sweep_cases(Case base, std::vector<std::vector<CaseChange>> changes,
                       RunOptions options) {
  SweepCases cases;
  // The count must be taken before the changes are moved into the function below.
  cases.count = changes.size();
  // The function is not mutable, so threads that call it at the same time only read the shared
  // base, changes and options.
  cases.run = [base = std::move(base), changes = std::move(changes),
               options = std::move(options)](std::size_t index, Observer* observer) {
    Case changed;
    try {
      changed = with_changes(base, changes[index]);
    } catch (const CaseError& error) {
      return refused_row(first_problem(error));
    }
    return run_sweep_case(changed, options, observer);
  };
  return cases;
}

SweepCases sweep_cases(std::vector<Case> cases, RunOptions options) {
  SweepCases made;
  made.count = cases.size();
  made.run = [cases = std::move(cases), options = std::move(options)](std::size_t index,
                                                                      Observer* observer) {
    return run_sweep_case(cases[index], options, observer);
  };
  return made;
}

// Runs every case on a pool of threads and blocks until all have returned. Rows, done and working
// are shared under the mutex; next is atomic, so that claiming a case needs no lock.
void sweep(const SweepCases& cases, const SweepSettings& settings) {
  const std::size_t total = cases.count;
  std::vector<std::optional<SweepRow>> rows(total);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t done = 0;
  std::atomic<std::size_t> next{0};
  const auto threads = static_cast<std::size_t>(std::max(settings.threads, 1u));
  // With no cases this is 0, so the loop below ends on its first pass after one report of 0 of 0.
  std::size_t working = std::min(threads, total);  // threads not yet returned
  const bool stoppable = static_cast<bool>(settings.stop);

  const auto work = [&] {
    std::optional<StopWatch> watch;
    if (stoppable) watch.emplace(settings.stop);
    for (;;) {
      // fetch_add gives each index to exactly one thread. A stop is asked for before claiming, and
      // the index total then ends the loop, so no case is claimed and left without a row.
      const std::size_t i = stoppable && settings.stop() ? total : next.fetch_add(1);
      if (i >= total) break;
      SweepRow row;
      try {
        // An exception that left a thread's function would end the whole program, so both handlers
        // turn it into a row and the thread goes on to the next case.
        row = cases.run(i, watch ? &*watch : nullptr);
      } catch (const std::exception& error) {
        row = failed_row(error.what());
      } catch (...) {
        row = failed_row("an unknown error");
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
    // This wakes the calling thread when the last worker leaves, which matters after a stop, when
    // no further row may come.
    changed.notify_one();
  };

  // The pool is declared after the state the threads use, so it is destroyed, and its threads
  // joined, before the mutex and the rows go.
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
      // The wait ends after the interval even if no row is ready, so progress is still reported
      // while a long case holds up the order.
      changed.wait_for(lock, settings.interval, [&] {
        return working == 0 || (handed < total && rows[handed].has_value());
      });
      for (; handed < total; ++handed) {
        if (!rows[handed]) {
          // While threads work, a gap may still be filled, so handing stops there. Afterwards it
          // is skipped: if 5 cases were stopped with rows 0 to 2 made, 3 and 4 are passed over and
          // handed reaches 5.
          if (working > 0) break;
          continue;
        }
        ready.emplace_back(handed, std::move(*rows[handed]));
        rows[handed].reset();
      }
      done_now = done;
      finished = handed == total;
    }
    // The callbacks run on the calling thread without the lock, so a slow one does not keep
    // workers from storing their rows.
    if (settings.row_done) {
      for (const auto& [index, row] : ready) settings.row_done(index, row);
    }
    // Reports are at least an interval apart, except the final one, which is made whatever the
    // time.
    if (settings.progress && (Clock::now() >= next_progress || finished)) {
      settings.progress(done_now, total);
      next_progress = Clock::now() + settings.interval;
    }
  }
}

}  // namespace slurox::inline v1

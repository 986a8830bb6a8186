#pragma once
// `slurox sweep --scheduler tcp://HOST:PORT`: the cases of a sweep run on a
// Dask cluster. The package's executor (python/slurox/cluster_sweep.py) runs
// as a child process: the program sends it each case as the text of its case
// file, the executor hands the cases to the cluster's workers, which run
// them with the library's function of a sweep's case, and streams back each
// case's record (sweep/case_record.h) as it is done. The program keeps the
// order of the cases and writes every table as a sweep on threads does.

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "cli/sweep_run.h"
#include "sweep/sweep_file.h"

namespace slurox::cli {

class ClusterSweep {
 public:
  ClusterSweep() = default;
  ClusterSweep(const ClusterSweep&) = delete;
  ClusterSweep& operator=(const ClusterSweep&) = delete;
  ~ClusterSweep();

  // Starts the executor and waits until it has reached the scheduler at
  // `address`; returns why it could not (no interpreter, no package, no
  // distributed, no scheduler there), empty when it has. Nothing is written.
  std::string start(const std::string& address, bool series, bool profiles);

  // Runs the plan's cases from settings.first on, as run_sweep does: the rows
  // in the order of the cases, the series into settings.series. Returns why
  // the cluster ended before every case was done (the rows handed are those
  // of the cases before the first missing one), empty when it did not.
  std::string run(const sweeping::SweepPlan& plan, const SweepSettings& settings);

  // The workers when the executor reached the scheduler.
  std::size_t workers() const { return workers_; }
  // The cases run again because the worker running them was lost.
  std::size_t rerun() const { return rerun_; }

 private:
  void stop_child();

  pid_t child_ = -1;
  std::FILE* to_child_ = nullptr;
  std::FILE* from_child_ = nullptr;
  bool series_ = false;
  bool profiles_ = false;
  std::size_t workers_ = 0;
  std::size_t rerun_ = 0;
};

}  // namespace slurox::cli

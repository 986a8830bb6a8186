#pragma once
// `slurox sweep`: reads a sweep file, runs its cases on a pool of threads and
// writes sweep.csv (sweep_csv.h) into the sweep's folder, row by row in the
// order of the cases as they are done, with a progress line on a terminal and
// a closing line on stdout. With a scheduler the cases run on a Dask
// cluster's workers instead (sweep_cluster.h), reached before anything is
// written, and the files are the same.
//
// Nothing is written before the sweep file, its base case and the folder have
// been found good: a sweep file with problems (each at its line and column),
// a folder that holds an earlier sweep (sweep.csv, or with --files the files
// of a run in a case folder) without --force, or a folder that cannot be made
// is refused with status 2.
//
// With resume, the complete rows of an earlier sweep.csv of the same sweep
// file (its header, and each row's case and values, those of this sweep) are
// kept, a row cut short is dropped, and the cases after them are run and
// appended: the table ends as a sweep run at once would have left it. An
// ensemble's bands.csv, sensitivity.csv, ensemble.nc and figures need the
// series of every case, which sweep.csv does not hold: a resumed sweep that
// kept rows writes none of them (and removes those of the earlier run), and
// says so.

#include <filesystem>
#include <ostream>
#include <string>

namespace slurox::cli {

struct SweepRequest {
  std::filesystem::path file;
  unsigned threads = 0;   // 0: one per core
  std::string directory;  // empty: NAME-results, NAME the sweep file's stem
  bool files = false;     // each case's files in DIR/case-NNNN
  bool force = false;     // replace an earlier sweep
  bool resume = false;    // keep the rows of an earlier run of this sweep and run the others
  bool quiet = false;     // no progress line
  // The address of a Dask scheduler (tcp://HOST:PORT) whose workers run the
  // cases (sweep_cluster.h); empty: the threads of this machine.
  std::string scheduler;
};

// Returns the exit status: 0 when the cases ran (whatever each gave), 2 for
// a sweep file or a folder that cannot be used, 1 when sweep.csv could not be
// written.
int sweep_command(const SweepRequest& request, std::ostream& out, std::ostream& err);

}  // namespace slurox::cli

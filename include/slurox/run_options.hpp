#pragma once
// Running one case in memory: a Case in, a Result out.
//
//   slurox::RunOptions options;             // by default no file is touched
//   options.directory = "results";          // the system's files there
//   slurox::Result r = slurox::run(slurox::read_case("case.toml"), options);
//
// Every call runs on a session of its own: calls in several threads run at
// once. A run never ends the process and never opens a console window; a stop
// comes back in the Result with its status and its reason.

#include <filesystem>
#include <iosfwd>
#include <optional>

#include "slurox/api.hpp"
#include "slurox/case.hpp"
#include "slurox/folder_lock.hpp"
#include "slurox/result.hpp"

namespace slurox::inline v1 {

// What an observer answers: go on, or end the run now.
enum class Decision { Continue, Cancel };

// Told of every accepted step and of every output (the starting state, each
// output time and the end), in the order of the run, from the thread running
// it. A Cancel ends the run right after the step or the output it answers
// (RunEnding::Cancelled, status 0), with its end written as any end is; a run
// that ends at that step anyway ends for its own reason. What the observer
// does cannot change what the run computes; it must not throw.
class Observer {
 public:
  virtual ~Observer() = default;
  virtual Decision on_step(const HistoryRow& /*step*/) { return Decision::Continue; }
  virtual Decision on_output(const Profile& /*output*/) { return Decision::Continue; }
};

struct RunOptions {
  // The folder for the system's files ("input", "vd.out", "ts.out", "tc.out",
  // "heights.out", "voids.out"), which must exist (a file that cannot be
  // created there refuses the run, status 2); none: the run writes no file.
  // The run holds the folder's lock (folder_lock.hpp) while it runs: a folder
  // another run holds refuses the run (status 2) before anything is written.
  std::optional<std::filesystem::path> directory;
  // Whether the system's files of an earlier run in directory are replaced.
  // Without it a folder that holds any of them, as files or as symbolic
  // links, refuses the run (status 2) and is left as it is; with it they are
  // removed first, a link itself and never what it points to. A folder in the
  // place of one of them refuses the run either way.
  bool replace = false;
  // The caller's held lock of directory, when it writes files of its own
  // there around the run: the run then takes none. None: the run takes it.
  // A lock not held, or of another folder, is a programming error
  // (std::invalid_argument).
  const FolderLock* lock = nullptr;
  // Where the run's console records go (CR LF line ends); none: nowhere. A
  // console of more than 40000 records gets its first and its last 20000 and,
  // between them, one record counting those left out.
  std::ostream* console = nullptr;
  Observer* observer = nullptr;
  // What a desiccation code above 2 reads from the console; without them such
  // a run is refused (status 2).
  std::optional<ConsoleAnswers> answers;
  // Whether an adaptive run estimates the error of its heights when the case
  // does not say ([numerics] error_estimate): on for a single run; a sweep and
  // the model runs of a calibration, which read no estimate, turn it off.
  bool error_estimate = true;
};

// Runs a case. A case that check_case refuses throws CaseError before anything
// is written; the answers of the case's [paths] are those the console reads
// unless the options give their own.
SLUROX_CPP_API Result run(const Case& c, const RunOptions& options = {});

}  // namespace slurox::inline v1

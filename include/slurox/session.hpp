#pragma once
// A session runs consolidation cases one after the other, as a host process
// calls the legacy entry: it owns every piece of storage a run needs (the
// column, the loop's state and its saved copies, the listing's storage, the
// open result files). Its node arrays are sized at the set-up of each run for
// what the case can need, and only grow: a column whose boundaries cannot be
// refined keeps the 501 nodes of its set-up (or the points of its given
// profile), about 240 kB of arrays in all; one with a flux boundary (a top or
// a bottom code 1), which refinement may take up to the node capacity, gets
// that (about 9 MB). It never allocates a console window: that is the legacy
// entry's alone.
//
// A session writes its files in the working directory it was given and its
// console records to the sink it was given. The files are opened by name at
// their first use in the session, truncated then, and stay open: a later run
// of the same session appends to them. Two sessions share nothing mutable, so
// two threads may each run a session at once.
//
//   slurox::Session session(directory, std::cout, std::cin);
//   slurox::RunResult result = session.run(inputs, arrays);
//
// The run never ends the process: a stop (refused input, a numerical failure,
// the minimum void ratio) comes back in the result with its status and its
// reason, after its console message and with every file flushed. A numerical
// failure is also what a run becomes when a figure of it is not finite or it
// can no longer advance (see README, "Calling the library").

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "slurox/api.hpp"
#include "slurox/run.hpp"
#include "slurox/slurox.h"

namespace slurox {

// How a run ended.
enum class RunEnding : std::int32_t {
  NoOutputTime,        // NO = 0: the starting profile only
  LastOutputTime,      // the last output time was reached
  IntervalsExhausted,  // the last interval ran out of steps before its time
  QuietSteps,          // more than three steps in which no node moved faster than ERROR
  Runaway,             // the marching difference exceeded the node count
  SteadyState,         // the top came down to the steady-state height
  MinimumVoidRatio,    // a node reached ME (status SLUROX_STATUS_MINIMUM_VOID_RATIO)
  Stopped,             // refused input or a numerical failure (see status)
  Cancelled,           // the caller's observer asked the run to stop (slurox/run_options.hpp)
};

// The host's result arrays, in the extents a host declares: 51 rows per output
// column for the three matrices, one entry per column for the two vectors;
// 51 x (NO + 2) and NO + 2 entries cover every run. A write beyond a span is
// not stored.
struct ResultArrays {
  std::span<double> RNODE;    // node label of each listed node
  std::span<double> RELEV;    // elevation of each listed node
  std::span<double> RVOID;    // void ratio of each listed node
  std::span<double> RHEIGHT;  // column height at each output
  std::span<double> RTIME;    // real time of each output
};

struct RunResult {
  RunEnding ending = RunEnding::Stopped;
  std::int32_t status = 0;  // 0 for an end of run, else the SLUROX_STATUS_* of the stop
  std::string message;      // why the run stopped (RunStop::what()); empty at an end of run
  std::int32_t steps = 0;   // accepted time steps
  std::int32_t solves = 0;  // tridiagonal solves, all steps
  double final_time = 0.0;  // real time at the end
  // The figures below are those the files report; zero, and no steady state,
  // when the run stopped before its column was built. A numerical failure of
  // the time loop reports the last accepted state (the column, time and
  // outflows before the step that failed), every figure of it finite; the
  // files end with the last output before it.
  // Steady-state top elevation, as the initial listing of "vd.out" gives it;
  // none when the run has no steady state (an evaporating top, a continued
  // run, the desiccation path) or stopped while working it out.
  std::optional<double> steady_state_height;
  // The summary record of "ts.out": HREF / (1 + E0) with the legacy rules,
  // the solids of the final column with the corrected ones.
  double solids_height = 0.0;
  // Cumulative water flow through the top and the bottom since the start, as
  // volumes per unit area (lengths), as the last row of "ts.out" gives them.
  // Velocities count upward: water leaving through the top makes top_outflow
  // positive, water leaving through the base makes bottom_outflow negative.
  double top_outflow = 0.0;
  double bottom_outflow = 0.0;
  // The final column, valid until the next run of the session; empty when the
  // run stopped before its column was built.
  std::int32_t NNODE = 0;
  std::span<const double> ZNODE;   // elevations: the session's node arrays, NNODE or more entries
  std::span<const double> ERATIO;  // normalised void ratios e/E0, same extent
  // Empty when every file of the session took what the run wrote; otherwise
  // which of them could not be written ("cannot write vd.out, ts.out"): a
  // full disk, for one. The figures above are then those of the run, but
  // its files do not hold them.
  std::string write_error;
};

// Watches a run step by step, for example to show its progress. on_step is
// called once per accepted step, in the order of the steps, with the real time
// reached, the top elevation and the count of accepted steps so far. It must
// not throw; what it does cannot change what the run writes.
class RunObserver {
 public:
  virtual void on_step(double time, double height, std::int32_t steps) = 0;

 protected:
  ~RunObserver() = default;
};

class SLUROX_CPP_API Session {
 public:
  // A session that writes its files in directory (the current directory when
  // it is empty).
  Session(std::filesystem::path directory, std::ostream& console, std::istream& console_input);
  // A session that writes no file: its runs write their records nowhere but
  // to the console, and their results reach the caller through the result
  // arrays (and, through slurox::run_inputs, the Result).
  Session(std::ostream& console, std::istream& console_input);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  // A session moves with its storage and its open files; a moved-from session
  // may only be assigned to or destroyed.
  Session(Session&&) noexcept;
  Session& operator=(Session&&) noexcept;

  // Runs one case. The inputs are rewritten in place as the legacy entry
  // rewrites its host's variables (codes, OPT, H0 of a continued run). An
  // observer, when given, is told of every accepted step.
  RunResult run(RunInputs& inputs, const ResultArrays& arrays, RunObserver* observer = nullptr);

  // Writes out everything buffered in the session's files.
  void flush();

  // The library's own access to a session's storage; defined inside the library.
  struct Internals;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace slurox

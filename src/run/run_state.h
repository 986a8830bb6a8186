#pragma once
// Everything a session keeps for its runs: the column, the loop's state and
// its two saved copies, the scratch of the routines, the listing's storage and
// the open files. The node arrays are made for a count of nodes (the node
// capacity unless told otherwise) and grow at the set-up of a run that needs
// more (base/node_storage.h), never in its loop.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <limits>
#include <vector>

#include "base/node_storage.h"
#include "base/one_based.h"
#include "run/postpro.h"
#include "run/run_parameters.h"
#include "slurox/legacy.hpp"
#include "solver/boundmod.h"
#include "solver/nodint.h"
#include "solver/nodredis.h"
#include "solver/ssc.h"
#include "solver/steady_seepage.h"
#include "solver/step.h"
#include "solver/tridag.h"

namespace slurox::run_control {

using NodeArray = std::vector<double>;

// The column and the working arrays of the loop.
struct SoilColumn {
  SoilColumn() : SoilColumn(kNodeCapacityEntries) {}
  explicit SoilColumn(std::size_t nodes) { grow_to(nodes); }
  void grow_to(std::size_t nodes) {
    grow_arrays(nodes, ZNODE, ERATIO, EVOID, DXI, DXIC, EOLD, ESTART, EPREV, EMID, ACOEF, BCOEF,
                CCOEF, RCOEF, XSOL, SIGEFF, SIGT, ECRUST, ESS, ZSS);
  }

  std::int32_t NNODE = 0;
  std::int32_t NBASE = kResultRows;  // the base grid has 10 NBASE - 9 nodes
  double ZBOT = 0.0;
  double HREF = 0.0;
  double HMAX = 0.0;
  NodeArray ZNODE, ERATIO, EVOID;
  NodeArray DXI, DXIC;
  NodeArray EOLD, ESTART, EPREV, EMID;
  NodeArray ACOEF, BCOEF, CCOEF;
  NodeArray RCOEF, XSOL;
  NodeArray SIGEFF, SIGT, ECRUST;
  NodeArray ESS, ZSS;
};

// A copy of the column that a failed step goes back to.
struct SavedColumn {
  SavedColumn() : SavedColumn(kNodeCapacityEntries) {}
  explicit SavedColumn(std::size_t nodes) { grow_to(nodes); }
  void grow_to(std::size_t nodes) { grow_arrays(nodes, DXI, SIGEFF, ZNODE); }

  std::int32_t NNODE = 0;
  double WBASE = 0.0;
  NodeArray DXI, SIGEFF, ZNODE;
};

struct LoopState {
  double TIME = 0.0, DT = 0.0, DTKEEP = 0.0, DTLAST = 0.0, DTMAX = 0.0, TSTART = 0.0;
  std::array<double, kTableCapacity> TOUT{}, TBFN{}, TEFN{};
  std::int32_t IOUT = 1, KSTEP = 1, ITER = 0, REFLAG = 0, NFAST = 0, NQUIET = 0;
  double ERRPREV = 1.0, SUMDE = 0.0, SUMIT = 0.0, DIFFM = 0.0, ZTOPPREV = 0.0;
  double WBASE = 0.0, VTOP = 0.0, VBOT = 0.0, VTOP_START = 0.0, VBOT_START = 0.0;
  double QTOP = 0.0, QBOT = 0.0;
  std::int32_t ICRACK = 0, ICRACKPREV = 0;
  double TDESIC = 0.0, TSWEND = 0.0, TCRACK0 = 0.0;
  std::int32_t ITOPSW = 0, IBOTSW = 0, ICRFIRST = 0, ICRSTART = 0;
  // A switch went back to its flux: TDESIC and TSWEND hold when, and a switch
  // at time 0 is told from none by these.
  bool top_switched = false, bottom_switched = false;
  std::int32_t ISTAGE = 1, ISTAGEFLAG = 0, ISTEADY = 0;
  std::int32_t ISTAGE_START = 1;  // the stage at the start of the step
  std::int32_t ISTAGEFLAG_START = 0;
  double TSTEP = 0.0;  // TIME at the start of the step
  // Corrected rules: the height at E0 of a pond's starting column that its
  // schedule has yet to place (solver::fill_by_schedule), and at step start.
  double placed_ahead = 0.0, placed_ahead_at_step_start = 0.0;
  // Desiccation: soil and crack volumes, time integrals of the soil-area
  // factor at the top and the bottom, the evaporated volume, the top when the
  // crack appeared.
  double VSOIL = 0.0, VCRACK = 0.0, VEVTOP = 0.0, VEVBOT = 0.0, VEVAP = 0.0, ZCRACK0 = 0.0;
  double EBOTBC = 0.0;
  double ETOPBC = 0.0;  // kept from run to run: a top under water below the surface reuses it
  solver::RefinementReport refinement;
  std::int32_t NLIST = 0;
  std::int32_t steps = 0, solves = 0;
  // The most nodes the column has had in this run: past them ERATIO and EMID
  // still hold the zeros of the set-up.
  std::int32_t nodes_reached = 0;
};

// The result files and the echo file, opened by name in the session's
// directory at their first use and kept open for the session's life. A
// session that writes no file never opens them: a stream that is not open
// takes every record and keeps none.
struct SessionFiles {
  std::filesystem::path directory;
  bool write_files = true;
  std::ofstream input, vd, heights, voids, ts, tc;
};

struct RunContext;

// Told of every accepted step and every listing of a run, and of its end:
// what gathers the run's result in memory. step_accepted and listed return
// false to ask the run to stop (RunEnding::Cancelled); neither may change the
// run's state.
class RunListener {
 public:
  virtual bool step_accepted(const RunContext& run) = 0;
  virtual bool listed(const RunContext& run, const output::ListedColumn& listed) = 0;
  virtual void run_ended(const RunContext& run) = 0;

 protected:
  ~RunListener() = default;
};

struct Scratch {
  Scratch() = default;
  explicit Scratch(std::size_t nodes)
      : tridag(nodes), nodint(nodes), nodredis(nodes), ssc(nodes), step(nodes) {}
  void grow_to(std::size_t nodes) {
    tridag.grow_to(nodes);
    nodint.grow_to(nodes);
    nodredis.grow_to(nodes);
    ssc.grow_to(nodes);
    step.grow_to(nodes);
  }

  solver::TridagScratch tridag;
  solver::NodintScratch nodint;
  solver::NodredisScratch nodredis;
  solver::SscScratch ssc;
  solver::SteadyScratch steady;
  solver::StepScratch step;
};

// One run's view of the session: what the set-up, the loop and the end of
// run work on.
struct RunContext {
  RunInputs& inputs;
  RunParameters params;
  SoilColumn& column;
  LoopState& loop;
  SavedColumn& step_start;
  SavedColumn& refined;
  Scratch& scratch;
  PostproStorage& listing;
  SessionFiles& files;
  std::ostream& console;
  ResultArrays arrays;
  bool column_built = false;
  RunListener* listener = nullptr;
  // A listener asked the run to stop; the loop ends at the next place it can.
  bool cancelled = false;
  // The normalised time of the last listing: a cancelled run that ends right
  // after a listing does not list the same time twice.
  double listed_time = std::numeric_limits<double>::quiet_NaN();
};

// Grows every node array the run works on to hold `nodes` nodes.
inline void grow_node_storage(RunContext& run, std::size_t nodes) {
  run.column.grow_to(nodes);
  run.step_start.grow_to(nodes);
  run.refined.grow_to(nodes);
  run.scratch.grow_to(nodes);
  run.listing.grow_to(nodes);
}

}  // namespace slurox::run_control

#pragma once
// Everything a session keeps for its runs: the column, the loop's state and
// its two saved copies, the scratch of the routines, the listing's storage and
// the open files. All node arrays have the node capacity and are allocated
// once, with the session.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iosfwd>
#include <vector>

#include "output/postpro.h"
#include "run/run_parameters.h"
#include "slurox/run.hpp"
#include "slurox/session.hpp"
#include "solver/boundmod.h"
#include "solver/nodint.h"
#include "solver/nodredis.h"
#include "solver/one_based.h"
#include "solver/ssc.h"
#include "solver/steady_seepage.h"
#include "solver/step.h"
#include "solver/tridag.h"

namespace slurox::run {

using NodeArray = std::vector<double>;
inline NodeArray node_array(double value = 0.0) {
  return NodeArray(solver::kNodeCapacity, value);
}

// The column and the working arrays of the loop.
struct SoilColumn {
  std::int32_t NNODE = 0;
  std::int32_t NBASE = 51;
  double ZBOT = 0.0;
  double HREF = 0.0;
  double HMAX = 0.0;
  NodeArray ZNODE = node_array(), ERATIO = node_array(), EVOID = node_array();
  NodeArray DXI = node_array(), DXIC = node_array();
  NodeArray EOLD = node_array(), ESTART = node_array(), EPREV = node_array(), EMID = node_array();
  NodeArray ACOEF = node_array(), BCOEF = node_array(), CCOEF = node_array();
  NodeArray RCOEF = node_array(), XSOL = node_array();
  NodeArray SIGEFF = node_array(), SIGT = node_array(), ECRUST = node_array();
  NodeArray ESS = node_array(), ZSS = node_array();
};

// A copy of the column that a failed step goes back to.
struct SavedColumn {
  std::int32_t NNODE = 0;
  double WBASE = 0.0;
  NodeArray DXI = node_array(), SIGEFF = node_array(), ZNODE = node_array();
};

struct LoopState {
  double TIME = 0.0, DT = 0.0, DTKEEP = 0.0, DTLAST = 0.0, DTMAX = 0.0, TSTART = 0.0;
  std::array<double, 50> TOUT{}, TBFN{}, TEFN{};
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
  // Desiccation: soil and crack volumes, time integrals of the soil-area
  // factor at the top and the bottom, the evaporated volume, the top when the
  // crack appeared.
  double VSOIL = 0.0, VCRACK = 0.0, VEVTOP = 0.0, VEVBOT = 0.0, VEVAP = 0.0, ZCRACK0 = 0.0;
  double EBOTBC = 0.0;
  double ETOPBC = 0.0;  // kept from run to run: a top under water below the surface reuses it
  solver::RefinementReport refinement;
  std::int32_t NLIST = 0;
  std::int32_t steps = 0, solves = 0;
};

// The result files and the echo file, opened by name in the session's
// directory at their first use and kept open for the session's life.
struct SessionFiles {
  std::filesystem::path directory;
  std::ofstream input, vd, heights, voids, ts, tc;
};

struct Scratch {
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
  output::PostproStorage& listing;
  SessionFiles& files;
  std::ostream& console;
  ResultArrays arrays;
  bool column_built = false;
};

}  // namespace slurox::run

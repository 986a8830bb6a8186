#pragma once
// The staged-filling step: once per time step of a staged run, the step is
// kept within the current filling stage, the stage pointer and flag are moved
// through the stage table, and the slurry placed during the step (at the void
// ratio E0) is put on top of the column. The column keeps its node count: the
// old column is re-meshed evenly in the solids coordinate onto fewer nodes and
// the freed nodes carry the new layer.
//
// Times (TIME, DT, DTLAST, DTMAX, TBFN, TEFN) are normalised: real time times
// K0 / HREF. FRH(K) is a rise of height per unit of real time for a stage with
// a duration, the height placed at once for a stage of zero duration, and
// nothing is placed when it is 0 or less (a pause).

#include <cstdint>
#include <span>
#include <vector>

#include "solver/one_based.h"

namespace slurox::solver {

// Number of entries of a stage table.
inline constexpr std::int32_t kStageCapacity = 50;

// Work arrays of the rebuild, owned by the caller and reused from call to
// call; every call that places a layer recomputes all of them.
struct StepScratch {
  std::vector<double> ws = std::vector<double>(kNodeCapacity);     // solids height, old element
  std::vector<double> sold = std::vector<double>(kNodeCapacity);   // solids coordinate, old node
  std::vector<double> below = std::vector<double>(kNodeCapacity);  // height at E0 under node j-1
  std::vector<double> eold = std::vector<double>(kNodeCapacity);   // void ratio, old node
  std::vector<double> snew = std::vector<double>(kNodeCapacity);   // solids coordinate, new node
  std::vector<std::int32_t> upper =
      std::vector<std::int32_t>(kNodeCapacity);                   // old node just above a new one
  std::vector<double> enew = std::vector<double>(kNodeCapacity);  // interpolated void ratio
  std::vector<double> xi = std::vector<double>(kNodeCapacity);    // height at E0 from the bottom
  std::vector<double> dxi = std::vector<double>(kNodeCapacity);   // height at E0, new element
  std::vector<double> h = std::vector<double>(kNodeCapacity);     // height, new element
  std::vector<double> z = std::vector<double>(kNodeCapacity);     // elevation, new node
  std::vector<double> e = std::vector<double>(kNodeCapacity);     // void ratio, new node
};

// Places a layer of height S (at E0) on the column of N nodes, which keeps
// its node count: the old column goes onto nodes 1..M, evenly spaced in its
// solids coordinate, and the layer onto nodes M..N in elements of equal
// height; the old column keeps its solids. Needs N > 50 and S > 0.
void place_layer(double S, std::int32_t N, std::span<double> ZNODE, std::span<double> ERATIO,
                 std::span<double> DXI, double E0, double ZBOT, double HREF,
                 StepScratch& scratch);

// One call per time step, after TIME has been advanced to the end of the step
// DT and before boundary refinement. K = ISTAGE counts the stages from 1; NS
// of the 50 entries of TBFN, TEFN and FRH are stages.
//
// On return DT and TIME may have been shortened together (the start TIME - DT
// is kept) to a twentieth of the stage's duration or to the stage's end;
// ISTAGE and ISTAGEFLAG describe the stage of the next step; DTLAST is the
// shortened step when a filling stage has ended. When a layer was placed,
// ZNODE(1..N), ERATIO(1..N) and DXI(1..N-1) describe the grown column of the
// same N = NNODE nodes, ZNODE(N) its new top.
//
// Stages that have nothing more to give are passed over without touching the
// column, DT or TIME: once K has passed NS the call does nothing at all, and
// a pause or filling stage whose end lies at or before the start of the step
// is passed over (flag back to 0, K advanced, at most to NS + 1) as is every
// such stage that directly follows it; the call then returns, so the first
// stage still to come is examined from the next step on. A stage of zero
// duration and positive FRH is a layer, placed whatever TIME is.
//
// After a layer of zero duration the following stage is examined no further
// in the same call: the layer is placed at once, and a following stage with a
// positive FRH is a stage of its own from the next step on.
//
// N from 51 to the node capacity (the old column keeps at least 50 nodes and
// the layer at least one element), NS from 0 to 50, ISTAGE from 1 to NS + 1
// and arrays of that room are the caller's part; anything else is a
// programming error (std::invalid_argument).
void step(std::int32_t NNODE, std::int32_t& ISTAGEFLAG, std::span<const double> TBFN,
          std::span<const double> TEFN, std::span<double> ZNODE, double& DT,
          std::span<double> ERATIO, std::span<const double> FRH, double E0, double K0,
          double& TIME, double ZBOT, std::span<double> DXI, std::int32_t& ISTAGE, double HREF,
          double& DTLAST, double DTMAX, std::int32_t NS, StepScratch& scratch);

}  // namespace slurox::solver

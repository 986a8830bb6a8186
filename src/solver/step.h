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

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/node_storage.h"
#include "base/one_based.h"

namespace slurox::solver {

// Work arrays of the rebuild, owned by the caller and reused from call to
// call; every call that places a layer recomputes all of them.
struct StepScratch {
  StepScratch() : StepScratch(kNodeCapacityEntries) {}  // room for the node capacity
  explicit StepScratch(std::size_t nodes) { grow_to(nodes); }
  void grow_to(std::size_t nodes) {
    grow_arrays(nodes, ws, sold, below, eold, snew, upper, enew, xi, dxi, h, z, e);
  }

  std::vector<double> ws;           // solids height, old element
  std::vector<double> sold;         // solids coordinate, old node
  std::vector<double> below;        // height at E0 under node j-1
  std::vector<double> eold;         // void ratio, old node
  std::vector<double> snew;         // solids coordinate, new node
  std::vector<std::int32_t> upper;  // old node just above a new one
  std::vector<double> enew;         // interpolated void ratio
  std::vector<double> xi;           // height at E0 from the bottom
  std::vector<double> dxi;          // height at E0, new element
  std::vector<double> h;            // height, new element
  std::vector<double> z;            // elevation, new node
  std::vector<double> e;            // void ratio, new node
};

// Places a layer of height S (at E0) on the column of N nodes, which keeps
// its node count: the old column goes onto nodes 1..M, evenly spaced in its
// solids coordinate, and the layer onto nodes M..N in elements of equal
// height; the old column keeps its solids. Needs N > 50 and S > 0.
void place_layer(double S, std::int32_t N, std::span<double> ZNODE, std::span<double> ERATIO,
                 std::span<double> DXI, double E0, double ZBOT, double HREF,
                 StepScratch& scratch);

// The caller's part of a staged-filling call (step, fill_by_schedule): N
// from 51 to the node capacity, NS from 0 to 50, ISTAGE from 1 to NS + 1,
// and arrays of that room. Anything else is a programming error: throws
// std::invalid_argument naming the routine.
void require_stage_call(std::string_view routine, std::int32_t N, std::int32_t NS,
                        std::int32_t ISTAGE, std::span<const double> ZNODE,
                        std::span<const double> ERATIO, std::span<const double> DXI,
                        std::span<const double> TBFN, std::span<const double> TEFN,
                        std::span<const double> FRH);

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

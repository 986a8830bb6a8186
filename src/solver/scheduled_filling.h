#pragma once
// The staged-filling step of the corrected rules: a filling schedule places
// exactly what it asks. A stage with a duration places soil at E0 at its rate
// for the part of each step that lies within it, so the stage as a whole
// places its rate times its duration; a stage of no duration places its
// layer once the run has reached its time; a gap between stages places
// nothing. Steps stay within a twentieth of the stage they lie in, end where
// a stage ends and land on the time of a layer; the steps of a stage divide
// what is left of it evenly, so that the last one ends on its end. The column keeps its node
// count (the layer is put on by place_layer).
//
// Times (TIME, DT, DTMAX, TBFN, TEFN) are normalised: real time times
// K0 / HREF. FRH(K) is the rise per unit of real time of a stage with a
// duration, the height of a stage of none; 0 or less is a pause.

#include <cstdint>
#include <span>

#include "solver/step.h"

namespace slurox::solver {

// One call per time step, after TIME has been advanced to the end of the step
// DT and before boundary refinement. K = ISTAGE counts the stages from 1; NS
// of the entries of TBFN, TEFN and FRH are stages, in time order.
//
// From the step's start, which never moves (start = TIME - DT before the
// call, given as the loop knows it, so that a step that begins where a stage
// ends or a layer lies begins exactly there): the stages that ended
// at or before it are passed over, the layers whose time it has reached are
// placed, and the stage the step lies in (or the next one, ahead of it) may
// shorten the step. ISTAGE points to that stage on return (NS + 1 once every
// stage is over) and ISTAGEFLAG is 1 while the step ends inside it. What the
// step placed is put on top of the column.
//
// placed_ahead is a height at E0 already on the column that the schedule has
// not placed yet (the start of a pond filled from empty): what the stages
// give a step goes to it first, and only the rest is put on top, so that the
// column holds what the schedule places and nothing more.
//
// N from 51 to the node capacity, NS from 0 to 50 and ISTAGE from 1 to
// NS + 1 are the caller's part (std::invalid_argument otherwise).
void fill_by_schedule(std::int32_t NNODE, std::int32_t& ISTAGEFLAG, std::span<const double> TBFN,
                      std::span<const double> TEFN, std::span<double> ZNODE, double start,
                      double& DT, std::span<double> ERATIO, std::span<const double> FRH,
                      double E0, double K0, double& TIME, double ZBOT, std::span<double> DXI,
                      std::int32_t& ISTAGE, double HREF, double DTMAX, std::int32_t NS,
                      double& placed_ahead, StepScratch& scratch);

// The height at E0 a schedule places in a run that starts at start_time (real
// times): every layer, and each stage's rate times the part of it after the
// start.
double scheduled_height(std::span<const double> TBF, std::span<const double> TEF,
                        std::span<const double> FRH, std::int32_t NS, double start_time);

}  // namespace slurox::solver

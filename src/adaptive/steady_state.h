#pragma once
// The steady state of the cells: the void ratios at which every face carries
// the same flux, found by integrating the steady equations of the same
// discretisation (the same face fluxes as the transient) from the drained
// top down, one cell at a time. The transient tends to exactly this state.
//
// An impervious or pervious base gives a column at rest (q = 0); a velocity
// base the flux it prescribes; a pressure-head base the flux that makes the
// base face consistent with the base's effective stress, which itself depends
// on the height of the steady column (found by a bracketed root search on q).

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "adaptive/column_model.h"

namespace slurox::adaptive {

struct SteadyState {
  std::vector<double> void_ratio;  // of every cell, bottom up
  double height = 0.0;             // sum (1 + e_i) dz_i
  double flux = 0.0;               // the flux through every face, upward positive
};

// Why a column has no steady state. drawn_apart: the flow through it would
// leave some cell without effective stress (a void ratio above E0, the
// loosest a soil can be: its grains carry no tension), so the column comes
// apart before it can settle; the scheme refuses such a case.
struct NoSteadyState {
  std::string reason;
  bool drawn_apart = false;
};

// No steady state under a flux top, or when the flow would draw a cell
// apart: why says which.
std::optional<SteadyState> steady_state(const SoilLaws& laws, const ColumnBoundaries& boundaries,
                                        std::span<const double> thickness, NoSteadyState& why);

// When a run has come to its steady state: its height is within the end
// tolerance of the steady height, and its rate, kept up for as long as the run
// has lasted, would move it by no more. The end tolerance is kFraction of the
// greatest distance the column has been from its steady height, or the
// accuracy the run's tolerances ask for when that is finer: loose tolerances
// never widen it (a run still far from its steady column is not ended by a
// margin that grows with them), tight ones narrow it so that the end keeps
// the accuracy they give.
class SteadyStateEnd {
 public:
  static constexpr double kFraction = 1e-5;

  // accuracy: the error of the height the tolerances allow.
  SteadyStateEnd(double steady_height, double accuracy)
      : steady_height_(steady_height), accuracy_(accuracy) {}
  // Every height of the run, so that the greatest distance is known.
  void note(double height);
  // height and its rate dH/dt, elapsed the time since the start.
  bool reached(double height, double rate, double elapsed) const;
  // A steady height found anew (a deposit whose cells' largest stresses
  // moved it): the distances noted so far still measure the run.
  void retarget(double steady_height) { steady_height_ = steady_height; }
  double tolerance() const { return std::min(kFraction * greatest_distance_, accuracy_); }

 private:
  double steady_height_;
  double accuracy_;
  double greatest_distance_ = 0.0;
};

}  // namespace slurox::adaptive

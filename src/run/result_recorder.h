#pragma once
// Gathers the Result of a run from the run itself: a row of the history at
// every accepted step, a profile at every listing (the same figures the
// listing writes), the summary and the final column at the end. It tells the
// caller's observer as it goes and passes on its answer.
//
// The storage of the rows is reserved before the first step for the steps
// and outputs the case's step sizes give (up to a bound), so that an ordinary
// run allocates nothing in its time loop; a run that takes more grows it.

#include <optional>
#include <utility>
#include <vector>

#include "run/run_state.h"
#include "run/water_balance.h"
#include "slurox/result.hpp"
#include "slurox/run_options.hpp"

namespace slurox::run_control {

class ResultRecorder final : public RunListener {
 public:
  // balance: that of the inputs as given to the run.
  ResultRecorder(Observer* observer, WaterBalance balance)
      : observer_(observer), balance_(std::move(balance)) {}

  bool step_accepted(const RunContext& run) override;
  bool listed(const RunContext& run, const output::ListedColumn& listed) override;
  void run_ended(const RunContext& run) override;

  // The Result with the session's own figures of the run (summary, reason of
  // a stop) and what it rewrote of its inputs.
  Result finish(const RunResult& figures, const RunInputs& rewritten);

 private:
  void reserve(const RunContext& run);

  Observer* observer_;
  WaterBalance balance_;
  Result result_;
  std::vector<Profile> spare_;  // profiles reserved for the outputs to come
  std::optional<double> final_time_;  // as the results report it, once the run ended
  // The crust path's figures at the last accepted step: the water evaporated
  // and the top of the soil (the column's height less its cracks).
  struct CrustFigures {
    double evaporated = 0.0;
    double soil_top = 0.0;
  };
  std::optional<CrustFigures> crust_;
};

}  // namespace slurox::run_control

#pragma once
// A case as the inputs of one session run: the 26 values of the legacy entry
// by their names, the boundary values, the filling stages, the crust
// constants and the bounds of the run, and what the run reads from its
// console.

#include <string>
#include <vector>

#include "slurox/case.hpp"
#include "slurox/legacy.hpp"

namespace slurox::case_file {

struct CaseInputs {
  // On a continued run the profile views (given_ZNODE, given_ERATIO) point
  // into the two vectors below. A move keeps the vectors' storage, so the
  // views stay good; a copy would leave them on the original, so there is
  // none.
  RunInputs inputs;
  std::vector<double> elevation;   // bottom up
  std::vector<double> void_ratio;  // e, not divided by E0
  // What the run reads from its console (the tolerances and the new code that
  // a desiccation code above 2 asks for), one record per line; empty when the
  // run asks nothing. A program feeds it as the session's console input, so
  // a run never waits on a terminal.
  std::string console_answers;

  CaseInputs() = default;
  CaseInputs(CaseInputs&&) = default;
  CaseInputs& operator=(CaseInputs&&) = default;
  CaseInputs(const CaseInputs&) = delete;
  CaseInputs& operator=(const CaseInputs&) = delete;
};

// The inputs of a run of the case. A case-file run keeps the corrected rules
// (RunInputs::legacy_rules false); a case with a schedule is a staged run.
// The case is taken as it is: check_case says whether it can be run.
CaseInputs inputs_of(const Case& c);

}  // namespace slurox::case_file

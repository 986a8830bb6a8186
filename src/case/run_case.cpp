// Running a case: its one check, then its run's inputs run in memory, with
// the console answers the case gives.

#include <utility>
#include <vector>

#include "case/case_inputs.h"
#include "slurox/run_case.hpp"

namespace slurox {

Result run(const Case& c, const RunOptions& options) {
  std::vector<CaseProblem> problems = check_case(c);
  if (!problems.empty()) throw CaseError(std::move(problems));
  const case_file::CaseInputs inputs = case_file::inputs_of(c);
  RunOptions with_answers = options;
  if (!with_answers.answers) with_answers.answers = c.paths.answers;
  return run_inputs(inputs.inputs, with_answers);
}

}  // namespace slurox

// A case run in memory: checked as a whole first, so that a case that cannot
// run is refused before anything is written, then run by the scheme it names:
// the legacy scheme on the inputs it maps to, or the adaptive scheme on the
// case itself.

#include <optional>
#include <string>

#include "adaptive/one_material.h"
#include "dispatch/adaptive_run.h"
#include "dispatch/case_inputs.h"
#include "slurox/case.hpp"
#include "slurox/run_options.hpp"

namespace slurox::inline v1 {

Result run(const Case& c, const RunOptions& options) {
  std::vector<CaseProblem> problems = check_case(c);
  if (!problems.empty()) throw CaseError(std::move(problems));
  if (c.numerics.scheme == Scheme::Adaptive) {
    // The options' answers replace the case's: they may ask for desiccation.
    Case answered = c;
    if (options.answers) {
      answered.paths.answers = options.answers;
      problems = check_case(answered);
      if (!problems.empty()) throw CaseError(std::move(problems));
    }
    // A deposit the scheme runs as one soil (the check has refused any other)
    // runs as that case, its files and result those of the one soil.
    std::string reason;
    const std::optional<Case> one =
        answered.has_materials() ? adaptive::as_one_material(answered, reason) : std::nullopt;
    Result result = case_file::run_adaptive(one ? *one : answered, options,
                                            one ? answered.deposit.front().material : "");
    result.summary.scheme = Scheme::Adaptive;
    return result;
  }
  // A deposit the legacy scheme takes (the check refused any other) is one soil.
  std::string reason;
  const std::optional<Case> one =
      c.has_materials() ? adaptive::as_one_material(c, reason) : std::nullopt;
  const case_file::CaseInputs inputs = case_file::inputs_of(one ? *one : c);
  if (options.answers || !c.paths.answers) return run_inputs(inputs.inputs, options);
  RunOptions with_answers = options;
  with_answers.answers = c.paths.answers;
  return run_inputs(inputs.inputs, with_answers);
}

}  // namespace slurox::inline v1

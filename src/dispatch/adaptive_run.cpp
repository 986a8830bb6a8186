#include "dispatch/adaptive_run.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "adaptive/scheme.h"
#include "base/number_text.h"
#include "dispatch/adaptive_files.h"
#include "dispatch/adaptive_result.h"
#include "dispatch/case_inputs.h"
#include "output/record_writer.h"
#include "pond/periods.h"
#include "pond/pond_filling.h"
#include "run/dialogue.h"
#include "run/run_folder.h"
#include "run/run_state.h"
#include "run/session_files.h"
#include "slurox/run_stop.hpp"

namespace slurox::case_file {
namespace {

// Tells the caller's observer of the scheme's steps and outputs, in the
// names of the Result. An output's height_error is left out (face_profile
// gives none before the estimate): its estimate is made once the run is over.
class ObserverBridge final : public adaptive::Watcher {
 public:
  ObserverBridge(Observer& observer, const Case& c) : observer_(observer), case_(c) {}

  bool on_step(const adaptive::HistoryRow& row) override {
    return observer_.on_step(history_row(case_, row, ++steps_)) == Decision::Continue;
  }
  bool on_output(const adaptive::Profile& output) override {
    return observer_.on_output(face_profile(output, case_.material, true)) ==
           Decision::Continue;
  }

 private:
  Observer& observer_;
  const Case& case_;
  std::int32_t steps_ = 0;
};

// What the dialogue reads from the console for a desiccation code above 2.
std::string console_text(const RunOptions& options, const CaseInputs& inputs) {
  if (!options.answers) return inputs.console_answers;
  const ConsoleAnswers& a = *options.answers;
  return number_text(a.rate_tolerance) + "\n" + number_text(a.iteration_tolerance) + "\n" +
         std::to_string(static_cast<std::int32_t>(a.desiccation)) + "\n";
}

Result stopped(const RunStop& stop) {
  Result r;
  r.summary.ending = RunEnding::Stopped;
  r.summary.status = stop.status();
  r.message = stop.what();
  return r;
}

}  // namespace

Result run_adaptive(const Case& c, const RunOptions& options) {
  const run_control::HeldRunFolder folder(options);
  if (!folder.problem().empty()) return folder.refused();
  std::ostream no_console(nullptr);
  std::ostream& console = options.console != nullptr ? *options.console : no_console;
  run_control::SessionFiles files;
  if (options.directory) {
    files.directory = *options.directory;
  } else {
    files.write_files = false;  // the streams stay closed and take nothing
  }
  CaseInputs inputs = inputs_of(c);
  std::istringstream console_input(console_text(options, inputs));
  try {
    open_adaptive_files(files, console);
    run_control::run_dialogue(inputs.inputs, {console, files.input, console_input});
  } catch (const RunStop& stop) {
    run_control::flush_files(files);
    return stopped(stop);
  }
  output::write_free(console, {"THE ADAPTIVE SCHEME: CELLS", c.numerics.elements, " RTOL",
                               c.numerics.rtol, " ATOL", c.numerics.atol});

  adaptive::Options scheme;
  scheme.estimate_error = c.numerics.error_estimate.value_or(options.error_estimate);
  std::optional<ObserverBridge> bridge;
  if (options.observer != nullptr) {
    bridge.emplace(*options.observer, c);
    scheme.watcher = &*bridge;
  }
  // The scheme reads one list of output times: the listed ones and those of every.
  // and a pond's stages by the dry tonne as the rate stages they raise the
  // surface by.
  Case listed = pond::as_rate_stages(c);
  listed.times.output = output_times(c.times);
  listed.times.every.reset();
  listed.times.until.reset();
  const adaptive::Solution solution = adaptive::solve(listed, scheme);
  Result result = result_of(c, solution);
  result.periods = pond::periods_of(c, result);
  result.rewritten.top_code = inputs.inputs.top_code;
  result.rewritten.bottom_code = inputs.inputs.bottom_code;
  result.rewritten.desiccation_code = inputs.inputs.desiccation_code;
  write_adaptive_files(files, console, c, solution, result);
  run_control::flush_files(files);
  console.flush();
  return result;
}

}  // namespace slurox::case_file

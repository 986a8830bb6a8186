// The in-memory entry: a copy of the inputs run on a session of its own, its
// Result gathered on the way.

#include <ostream>
#include <sstream>
#include <string>

#include "base/number_text.h"
#include "run/bounded_console.h"
#include "run/result_recorder.h"
#include "run/run_folder.h"
#include "run/session_state.h"
#include "slurox/run_options.hpp"

namespace slurox::inline v1 {
namespace {

// The console's three records for a desiccation code above 2: ERROR, ERROR1
// and the code to go on with.
std::string console_text(const std::optional<ConsoleAnswers>& answers) {
  if (!answers) return {};
  return number_text(answers->rate_tolerance) + "\n" +
         number_text(answers->iteration_tolerance) + "\n" +
         std::to_string(static_cast<std::int32_t>(answers->desiccation)) + "\n";
}

}  // namespace

Result run_inputs(const RunInputs& given, const RunOptions& options) {
  const run_control::HeldRunFolder folder(options);
  if (!folder.problem().empty()) return folder.refused();
  RunInputs inputs = given;  // the run rewrites its own copy
  // The console of a run that creeps on for a million steps would take
  // hundreds of megabytes: its start and its end are kept, and counted what
  // lies between.
  run_control::BoundedConsole bounded(options.console != nullptr ? options.console->rdbuf()
                                                                 : nullptr);
  // Without a console the records go to a stream without a buffer, which
  // skips forming them: a sweep's or a script's run spends nothing on them.
  std::ostream console(options.console != nullptr ? &bounded : nullptr);
  std::istringstream console_input(console_text(options.answers));
  Result result;
  {
    Session session = options.directory ? Session(*options.directory, console, console_input)
                                        : Session(console, console_input);
    run_control::ResultRecorder recorder(options.observer, run_control::WaterBalance(given));
    const RunResult figures = run_control::run_session(session, inputs, {}, nullptr, &recorder);
    result = recorder.finish(figures, inputs);
  }
  bounded.finish();
  if (bounded.failed()) options.console->setstate(std::ios::badbit);
  return result;
}

}  // namespace slurox::inline v1

#include "slurox/session.hpp"

#include <ostream>
#include <string>

#include "platform/console.h"
#include "run/dialogue.h"
#include "run/run_end.h"
#include "run/run_state.h"
#include "run/session_files.h"
#include "run/set_up.h"
#include "run/time_loop.h"
#include "slurox/run_stop.hpp"

namespace slurox {

struct Session::State {
  State(std::filesystem::path directory, std::ostream& console_out, std::istream& console_in)
      : console(console_out), console_input(console_in) {
    files.directory = std::move(directory);
  }

  std::ostream& console;
  std::istream& console_input;
  std::int32_t ICONSOLE = 0;  // non-zero while the session holds a console it allocated
  run::SoilColumn column;
  run::LoopState loop;
  run::SavedColumn step_start;
  run::SavedColumn refined;
  run::Scratch scratch;
  output::PostproStorage listing;
  run::SessionFiles files;
};

namespace run {
SessionFiles& files_of(Session& session) { return session.state_->files; }
output::PostproStorage& listing_of(Session& session) { return session.state_->listing; }
}  // namespace run

Session::Session(std::filesystem::path directory, std::ostream& console,
                 std::istream& console_input)
    : state_(std::make_unique<State>(std::move(directory), console, console_input)) {}

Session::~Session() = default;

void Session::flush() {
  run::flush_files(state_->files);
  state_->console.flush();
}

RunResult Session::run(RunInputs& inputs, const ResultArrays& arrays, RunObserver* observer) {
  State& s = *state_;
  if (s.ICONSOLE == 0) s.ICONSOLE = platform::allocate_console();

  run::RunContext context{inputs,     {},      s.column,  s.loop,    s.step_start,
                          s.refined,  s.scratch, s.listing, s.files, s.console,
                          arrays,     false};
  RunResult result;
  try {
    run::check_run_bounds(inputs, s.console);
    run::open_once(s.files, s.files.input, "input", s.console);
    context.params = run::run_dialogue(inputs, {s.console, s.files.input, s.console_input});
    run::set_up(context);
    // The steady state is worked out once, at set-up, on the column of the
    // set-up; its top is the figure the initial listing shows.
    if (s.loop.ISTEADY == 1) {
      result.steady_state_height = s.column.ZSS[static_cast<std::size_t>(s.column.NNODE) - 1];
    }
    result.ending = run::march(context, observer);
    run::end_of_run(context);
    if (s.ICONSOLE != 0) {
      platform::release_console();
      s.ICONSOLE = 0;
    }
  } catch (const RunStop& stop) {
    result.status = stop.status();
    result.message = stop.what();
    const bool minimum_void = stop.kind() == StopKind::MinimumVoidRatio;
    result.ending = minimum_void ? RunEnding::MinimumVoidRatio : RunEnding::Stopped;
  }
  flush();

  result.steps = s.loop.steps;
  result.solves = s.loop.solves;
  if (context.column_built) {
    result.final_time = s.loop.TIME * s.column.HREF / context.params.soil.K0;
    result.solids_height = s.column.HREF / (1.0 + context.params.soil.E0);
    result.top_outflow = s.loop.QTOP;
    result.bottom_outflow = s.loop.QBOT;
    result.NNODE = s.column.NNODE;
    result.ZNODE = s.column.ZNODE;
    result.ERATIO = s.column.ERATIO;
  }
  return result;
}

}  // namespace slurox

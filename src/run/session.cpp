#include "slurox/legacy.hpp"

#include <ostream>
#include <string>
#include <utility>

#include "run/dialogue.h"
#include "run/run_end.h"
#include "run/run_state.h"
#include "run/session_files.h"
#include "run/session_state.h"
#include "run/set_up.h"
#include "run/time_loop.h"
#include "base/run_stop.h"
#include "solver/routine_stop.h"

namespace slurox {

namespace {

// The session's files that could not take what was written to them, as the
// run's write error; empty when every one did. A file stays open between the
// runs of a session, so one that failed fails every later run too.
std::string unwritten_files(const run_control::SessionFiles& files) {
  const std::pair<const std::ofstream*, const char*> named[] = {
      {&files.input, "input"}, {&files.vd, "vd.out"}, {&files.heights, "heights.out"},
      {&files.voids, "voids.out"}, {&files.ts, "ts.out"}, {&files.tc, "tc.out"}};
  std::string names;
  for (const auto& [file, name] : named) {
    // A file never opened is no error, so a session that writes no files reports nothing. With
    // "input" and "ts.out" failed the text is "cannot write input, ts.out".
    if (file->is_open() && file->fail()) names += (names.empty() ? "" : ", ") + std::string(name);
  }
  return names.empty() ? names : "cannot write " + names;
}

void record_stop(RunResult& result, StopKind kind, const char* why) {
  result.status = static_cast<std::int32_t>(kind);
  result.message = why;
  result.ending =
      kind == StopKind::MinimumVoidRatio ? RunEnding::MinimumVoidRatio : RunEnding::Stopped;
}

}  // namespace

inline namespace v1 {

Session::Session(std::filesystem::path directory, std::ostream& console,
                 std::istream& console_input)
    : state_(std::make_unique<State>(console, console_input, 0)) {
  state_->files.directory = std::move(directory);
}

Session::Session(std::ostream& console, std::istream& console_input)
    : state_(std::make_unique<State>(console, console_input, 0)) {
  state_->files.write_files = false;
}

// Defaulted here because destroying or replacing the owned State needs its complete type.
Session::~Session() = default;
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;

void Session::flush() {
  run_control::flush_files(state_->files);
  state_->console.flush();
}

RunResult Session::run(RunInputs& inputs, const ResultArrays& arrays, RunObserver* observer) {
  return run_control::run_session(*this, inputs, arrays, observer, nullptr);
}

}  // namespace v1

namespace run_control {

void grow_node_storage(Session& session, std::size_t nodes) {
  auto& s = Session::Internals::state(session);
  s.column.grow_to(nodes);
  s.step_start.grow_to(nodes);
  s.refined.grow_to(nodes);
  s.scratch.grow_to(nodes);
  s.listing.grow_to(nodes);
}

// ZNODE stands for the other node arrays of the column, which grow together with it.
std::size_t node_storage(Session& session) {
  return Session::Internals::state(session).column.ZNODE.size();
}

std::int32_t nodes_reached(Session& session) {
  return Session::Internals::state(session).loop.nodes_reached;
}

RunResult run_session(Session& session, RunInputs& inputs, const ResultArrays& arrays,
                      RunObserver* observer, RunListener* listener) {
  auto& s = Session::Internals::state(session);
  RunContext context{inputs,     {},      s.column,  s.loop,    s.step_start,
                     s.refined,  s.scratch, s.listing, s.files, s.console,
                     arrays,     false};
  context.listener = listener;
  RunResult result;
  try {
    check_run_bounds(inputs, s.console);
    open_once(s.files, s.files.input, "input", s.console);
    context.params = run_dialogue(inputs, {s.console, s.files.input, s.console_input});
    set_up(context);
    // The steady state is worked out once, at set-up, on the column of the
    // set-up; its top is the figure the initial listing shows.
    if (s.loop.ISTEADY == 1) {
      result.steady_state_height = s.column.ZSS[static_cast<std::size_t>(s.column.NNODE) - 1];
    }
    result.ending = march(context, observer);
    if (result.ending == RunEnding::Cancelled) {
      end_of_cancelled_run(context);
    } else {
      end_of_run(context);
    }
  } catch (const solver::RoutineStop& stop) {
    // The routine that met the stop wrote nothing of it, and nothing has been
    // written since: its records go to the console here, where it met it.
    stop.write_to(s.console);
    record_stop(result, stop.kind(), stop.what());
  } catch (const RunStop& stop) {
    // A refusal of the dialogue or the set-up, its console line written.
    record_stop(result, stop.kind(), stop.what());
  }
  session.flush();
  result.write_error = unwritten_files(s.files);

  result.steps = s.loop.steps;
  result.solves = s.loop.solves;
  if (context.column_built) {
    result.final_time = s.loop.TIME * s.column.HREF / context.params.soil.K0;
    result.solids_height = run_control::stated_solids_height(context);
    result.top_outflow = s.loop.QTOP;
    result.bottom_outflow = s.loop.QBOT;
    result.NNODE = s.column.NNODE;
    result.ZNODE = s.column.ZNODE;
    result.ERATIO = s.column.ERATIO;
    if (listener != nullptr) listener->run_ended(context);
  }
  return result;
}

}  // namespace run_control
}  // namespace slurox

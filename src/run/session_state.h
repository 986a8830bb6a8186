#pragma once
// The storage of a session and the library's own access to it: the legacy
// routines write to the files and the listing storage of the process-wide
// session, and the in-memory entry runs a session with a listener.

#include <cstddef>
#include <filesystem>
#include <iosfwd>

#include "run/run_state.h"
#include "slurox/legacy.hpp"

namespace slurox {
inline namespace v1 {

struct Session::State {
  // Node arrays for `nodes` nodes, grown by the set-up of each run to what
  // it needs.
  State(std::ostream& console_out, std::istream& console_in, std::size_t nodes)
      : console(console_out),
        console_input(console_in),
        column(nodes),
        step_start(nodes),
        refined(nodes),
        scratch(nodes),
        listing(nodes) {}

  std::ostream& console;
  std::istream& console_input;
  run_control::SoilColumn column;
  run_control::LoopState loop;
  run_control::SavedColumn step_start;
  run_control::SavedColumn refined;
  run_control::Scratch scratch;
  run_control::PostproStorage listing;
  run_control::SessionFiles files;
};

struct Session::Internals {
  static State& state(Session& session) { return *session.state_; }
};

}  // namespace v1

namespace run_control {

inline SessionFiles& files_of(Session& session) { return Session::Internals::state(session).files; }
inline PostproStorage& listing_of(Session& session) {
  return Session::Internals::state(session).listing;
}

// Grows the node arrays of a session to hold `nodes` nodes (the legacy
// entry's session has the node capacity from the start).
void grow_node_storage(Session& session, std::size_t nodes);

// The nodes the session's arrays hold now.
std::size_t node_storage(Session& session);

// The most nodes the column of the session's last run had.
std::int32_t nodes_reached(Session& session);

// Session::run with a listener told of the run's steps, listings and end.
RunResult run_session(Session& session, RunInputs& inputs, const ResultArrays& arrays,
                      RunObserver* observer, RunListener* listener);

}  // namespace run_control
}  // namespace slurox

#pragma once
// Every exported body runs through guarded(): no exception crosses the C
// boundary. A stop of the run flushes every stream and ends the process with
// the stop's status; a stop met by a numerical routine the host called
// (RoutineStop) has its console records written first, as the driver of a
// run writes them; any other failure is reported on standard error and ends
// the process as a numerical failure rather than letting the host crash.
// The routines that share the process-wide session run through
// guarded_in_session(), which holds the session's lock for the whole call.

#include <exception>
#include <iostream>
#include <utility>

#include "legacy/process_streams.h"
#include "legacy/session_lock.h"
#include "platform/process.h"
#include "base/run_stop.h"
#include "solver/routine_stop.h"

namespace slurox::legacy {

template <class Body>
auto guarded(Body&& body) noexcept -> decltype(body()) {
  try {
    return std::forward<Body>(body)();
  } catch (const solver::RoutineStop& stop) {
    const SessionLockHold lock;
    stop.write_to(console());
    flush_all();
    platform::end_process(stop.status());
  } catch (const RunStop& stop) {
    const SessionLockHold lock;
    flush_all();
    platform::end_process(stop.status());
  } catch (const std::exception& failure) {
    const SessionLockHold lock;
    flush_all();
    std::cerr << "slurox: internal failure: " << failure.what() << '\n';
    platform::end_process(SLUROX_STATUS_NUMERICAL_FAILURE);
  } catch (...) {
    const SessionLockHold lock;
    flush_all();
    std::cerr << "slurox: internal failure\n";
    platform::end_process(SLUROX_STATUS_NUMERICAL_FAILURE);
  }
}

template <class Body>
auto guarded_in_session(Body&& body) noexcept -> decltype(body()) {
  const SessionLockHold lock;
  return guarded(std::forward<Body>(body));
}

}  // namespace slurox::legacy

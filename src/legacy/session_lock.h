#pragma once
// One caller at a time for the process-wide session: SLUROX and every
// exported routine that writes to the session's files, its listing storage or
// the process's console take this lock for their whole call, so that calls
// from several threads run one after the other. It is recursive: the guard of
// any routine takes it again to flush the session before the process ends.
//
// The lock is never destroyed: a thread may still be waiting on it while
// another ends the process. On Windows it is a critical section (the C++
// library of the Windows toolchain has no std::recursive_mutex).

namespace slurox::legacy {

// Holds the lock from its construction to its destruction.
class SessionLockHold {
 public:
  SessionLockHold();
  ~SessionLockHold();
  SessionLockHold(const SessionLockHold&) = delete;
  SessionLockHold& operator=(const SessionLockHold&) = delete;
};

}  // namespace slurox::legacy

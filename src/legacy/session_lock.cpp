/*
 * Backs SessionLockHold with one recursive process-wide lock, created at first use in a
 * function-local static, whose initialisation the language runs only once even when several
 * threads arrive together.
 */
#include "legacy/session_lock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <mutex>
#endif

namespace slurox::legacy {

namespace {

#if defined(_WIN32)
CRITICAL_SECTION& section() {
  static CRITICAL_SECTION* const section = [] {
    auto* s = new CRITICAL_SECTION;
    InitializeCriticalSection(s);
    return s;
  }();
  return *section;
}
#else
std::recursive_mutex& mutex() {
  // Only the pointer is static, so no destructor of the mutex runs at exit.
  static std::recursive_mutex* const mutex = new std::recursive_mutex;
  return *mutex;
}
#endif

}  // namespace

#if defined(_WIN32)
SessionLockHold::SessionLockHold() { EnterCriticalSection(&section()); }
SessionLockHold::~SessionLockHold() { LeaveCriticalSection(&section()); }
#else
SessionLockHold::SessionLockHold() { mutex().lock(); }
SessionLockHold::~SessionLockHold() { mutex().unlock(); }
#endif

}  // namespace slurox::legacy

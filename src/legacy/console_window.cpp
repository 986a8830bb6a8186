#include "legacy/console_window.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdio>
#endif

namespace slurox::legacy {

#if defined(_WIN32)
std::int32_t allocate_console() {
  if (AllocConsole() == 0) return 0;  // the host has a console: the records go to it
  // A console allocated by a process without one (a window program) is not
  // yet its standard output and input: connect them, so that the records
  // and the console reads reach it.
  std::freopen("CONOUT$", "w", stdout);
  std::freopen("CONIN$", "r", stdin);
  return 1;
}
void release_console() { FreeConsole(); }
#else
// Standard output and input already are the console of a terminal program.
std::int32_t allocate_console() { return 1; }
void release_console() {}
#endif

}  // namespace slurox::legacy

#include "platform/console.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace slurox::platform {

#if defined(_WIN32)
std::int32_t allocate_console() { return AllocConsole() != 0 ? 1 : 0; }
void release_console() { FreeConsole(); }
#else
// Standard output and input already are the console of a terminal program.
std::int32_t allocate_console() { return 1; }
void release_console() {}
#endif

}  // namespace slurox::platform

#pragma once
// The console of a run. On Windows the library allocates a console window of
// its own when the host has none, and releases it at a normal end. Elsewhere
// the process's standard streams are the console: allocation is a stand-in
// that succeeds and release does nothing.

#include <cstdint>

namespace slurox::platform {

// Non-zero when a console was allocated for this library (the console flag).
std::int32_t allocate_console();

// Releases the console that allocate_console gave.
void release_console();

}  // namespace slurox::platform

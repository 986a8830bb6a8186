#pragma once
// The console window of the legacy entry. On Windows the entry allocates a
// console of its own when the host has none (a window program), and releases
// it at a normal end of run. Elsewhere the process's standard streams are the
// console: allocation is a stand-in that succeeds and release does nothing.
// Only the legacy entry does this: the core and its sessions never touch the
// console of the process.

#include <cstdint>

namespace slurox::legacy {

// Non-zero when a console was allocated for the entry (the console flag).
std::int32_t allocate_console();

// Releases the console that allocate_console gave.
void release_console();

}  // namespace slurox::legacy

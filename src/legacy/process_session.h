#pragma once
// The one process-wide session of the legacy entry: its files are opened by
// name in the current directory, its console is the process's standard
// output and input. It lives until the process ends.

#include "slurox/legacy.hpp"

namespace slurox::legacy {

Session& process_session();

}  // namespace slurox::legacy

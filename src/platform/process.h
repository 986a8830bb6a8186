#pragma once
// Ending the process. Only the legacy entry points call this, after a stop
// came back from the core and every stream was flushed.

#include <cstdint>

namespace slurox::platform {

[[noreturn]] void end_process(std::int32_t status);

}  // namespace slurox::platform

#include "platform/process.h"

#include <cstdlib>

namespace slurox::platform {

// std::exit rather than _Exit: the C streams are flushed and closed on the
// way out, so nothing written before the stop is lost.
void end_process(std::int32_t status) { std::exit(status); }

}  // namespace slurox::platform

#include "slurox/slurox.h"

// The shared C library's own version, which a host compares with the
// SLUROX_VERSION_NUMBER of the header it was built with.
extern "C" SLUROX_API int32_t slurox_version(void) { return SLUROX_VERSION_NUMBER; }

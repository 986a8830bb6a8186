#pragma once
// The streams of the process-wide session that the exported routines write to:
// the console is the process's standard output, and "vd.out" is opened by name
// in the current directory when first needed, truncated at that first open,
// and kept open for the life of the process.

#include <iosfwd>

namespace slurox::legacy {

std::ostream& console();
std::ostream& vd_out();

// Flushes every stream the process-wide session has opened.
void flush_all();

}  // namespace slurox::legacy

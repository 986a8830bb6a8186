#pragma once
// Opening the session's files: by name in the session's directory, at the
// first use in the session (truncated then), and never again: a later run of
// the session finds them open and appends.

#include <fstream>
#include <iosfwd>

#include "run/run_state.h"

namespace slurox::run_control {

// Opens file as `name` unless it is already open or the session writes no
// file. A file that cannot be created refuses the run with a console line.
void open_once(SessionFiles& files, std::ofstream& file, const char* name, std::ostream& console);

void flush_files(SessionFiles& files);

}  // namespace slurox::run_control

#pragma once
// The dialogue that opens every run: for each parameter a prompt on the
// console and a labelled record of its value in the echo file "input".
//
// The values come from the run's inputs; the console is read only when the
// desiccation code is above 2 (ERROR, ERROR1, then the code that replaces
// it). On the way the dialogue rewrites the inputs as the legacy host sees
// its variables rewritten (top code 2 -> 3, bottom code 4 -> 1, the
// desiccation code read from the console, OPT entries NO+1 to 50 -> -1.0),
// and fixes the boundary values and the stage table.
//
// Input the run cannot go on from is refused right after the echo record that
// shows it, so that "input" keeps what was written until then: a console line
// is written and RunStop(StopKind::RefusedInput) thrown. That covers the two
// combinations of staged filling the system has always stopped on (an
// evaporating or a loaded top) and every value that would run past storage or
// make the run meaningless (see dialogue.cpp for the list).

#include <iosfwd>

#include "run/run_parameters.h"
#include "slurox/legacy.hpp"

namespace slurox::run_control {

struct DialogueStreams {
  std::ostream& console;     // prompts and messages, free-form records
  std::ostream& input;       // the echo file "input"
  std::istream& console_in;  // the console's input, read for a desiccation code above 2
};

// Runs the dialogue on inputs (rewritten in place) and returns the run's
// parameters; ERROR and ERROR1 start from their default at every call.
// Throws RunStop(StopKind::RefusedInput) after its console message.
RunParameters run_dialogue(RunInputs& inputs, const DialogueStreams& streams);

// The bounds of the run that no echo record shows (max_steps at least 1),
// checked before anything is written: a console line, then
// RunStop(StopKind::RefusedInput).
void check_run_bounds(const RunInputs& inputs, std::ostream& console);

}  // namespace slurox::run_control

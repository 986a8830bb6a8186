#pragma once
// The process's console as streams for the legacy entry. Console records end
// in CR LF on every platform. On Windows the C runtime writes standard output
// in text mode, where each LF gains a CR of its own: there the stream drops
// the record's CR before its LF, so that the console shows CR LF and not
// CR CR LF. Elsewhere these are the standard streams themselves.

#include <iosfwd>

namespace slurox::platform {

std::ostream& console_output();
std::istream& console_input();

}  // namespace slurox::platform

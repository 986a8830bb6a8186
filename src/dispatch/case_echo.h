#pragma once
// The echo file "input" of a case run by the adaptive scheme, written from
// the case itself: the labelled records of every value the run is given, in
// the layout and order of the legacy run's echo (output/echo_records.h), so
// that the same case gives the same bytes on either scheme. The codes are
// echoed as the case gives them; the run reports them as the legacy entry
// rewrites its host's variables (rewritten_codes).

#include <cstdint>
#include <iosfwd>

#include "slurox/case.hpp"

namespace slurox::case_file {

// Writes the echo of c, a case that check_case has passed, to input.
void write_case_echo(std::ostream& input, const Case& c);

// The codes of c as a legacy run leaves them: a surcharged top (2) becomes 3,
// a velocity base (4) becomes 1, and a desiccation code above 2 the code its
// answers give.
struct RewrittenCodes {
  std::int32_t top_code = 0;
  std::int32_t bottom_code = 0;
  std::int32_t desiccation_code = 0;
};
RewrittenCodes rewritten_codes(const Case& c);

}  // namespace slurox::case_file

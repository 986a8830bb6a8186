#pragma once
// One case's outcome as one line of text, for a case run on another machine
// (a worker of a cluster): its row and, when kept, its series, every number
// read back as the same double. The worker writes the line with case_record,
// the program that asked for the case reads it with read_case_record.

#include <string>
#include <string_view>

#include "slurox/ensemble.hpp"
#include "slurox/sweep.hpp"

namespace slurox::sweeping {

// The row and the series (none: not kept) as one line of JSON, no newline.
std::string case_record(const SweepRow& row, const CaseSeries* series);

// Reads a line of case_record into row and series (series empty when the
// line holds none); false for a line that is not one.
bool read_case_record(std::string_view line, SweepRow& row, CaseSeries& series);

// What a worker runs: the case given as the text of its case file, with the
// options of a sweep, its record back (a case its check refuses gives its
// refused row).
std::string run_case_record(std::string_view case_text, bool series, bool profiles);

}  // namespace slurox::sweeping

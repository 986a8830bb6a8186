#pragma once
// Building the problems of a case: each names its key ("section.key", with
// [i] for an entry), the value as text, what is wrong, and the line the
// program prints. The check of a case makes them without a place; the reader
// of a case file gives them the line and column of the key.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "slurox/case.hpp"

namespace slurox::case_file {

// A problem without a place. Its text is `label` followed by `tail`, for
// example "[layer] ME = 8" and " is out of range: expected ..."; the message
// is the tail without its opening ": " or blank. An empty label makes the
// tail the whole text.
CaseProblem unplaced_problem(std::string key, std::string value, std::string_view label,
                             std::string_view tail);

// Gives a problem its place and puts "FILE:LINE:COLUMN: " (or "FILE: " when
// the line is not known) in front of its text; nothing when neither the file
// nor the line is known.
void place_problem(CaseProblem& problem, std::string_view file, std::int32_t line,
                   std::int32_t column);

// In the order of the file: problems of the whole file first, then by line
// and column; problems at the same place keep their order.
void sort_by_place(std::vector<CaseProblem>& problems);

// The label of a key in a problem: "[section] key".
inline std::string key_label(std::string_view section, std::string_view key) {
  return "[" + std::string(section) + "] " + std::string(key);
}

}  // namespace slurox::case_file

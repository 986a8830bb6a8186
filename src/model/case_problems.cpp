/*
 * Makes a problem's text from label and tail, prefixes its place once known, and orders problems
 * by it; CaseError carries a whole list and takes the first text as its what().
 */
#include "model/case_problems.h"

#include <algorithm>
#include <utility>

namespace slurox {
inline namespace v1 {

// The base is initialized before problems_, so the first text is copied before the vector is moved
// from.
CaseError::CaseError(std::vector<CaseProblem> problems)
    : std::runtime_error(problems.empty() ? std::string("the case cannot be run")
                                          : problems.front().text),
      problems_(std::move(problems)) {}

}  // namespace v1

namespace case_file {

CaseProblem unplaced_problem(std::string key, std::string value, std::string_view label,
                             std::string_view tail) {
  CaseProblem problem;
  problem.key = std::move(key);
  problem.value = std::move(value);
  std::string_view message = tail;
  // Only the message loses the separator; the text keeps the tail whole.
  if (message.substr(0, 2) == ": ") {
    message.remove_prefix(2);
  } else if (!message.empty() && message.front() == ' ') {
    message.remove_prefix(1);
  }
  problem.message = std::string(message);
  problem.text = std::string(label) + std::string(tail);
  return problem;
}

void place_problem(CaseProblem& problem, std::string_view file, std::int32_t line,
                   std::int32_t column) {
  problem.file = std::string(file);
  problem.line = line;
  problem.column = column;
  // A case made in memory has neither a file nor lines: its problems read as
  // those of the check.
  if (file.empty() && line <= 0) return;
  std::string place(file);
  if (line > 0) place += ":" + std::to_string(line) + ":" + std::to_string(column);
  problem.text = place + ": " + problem.text;
}

void sort_by_place(std::vector<CaseProblem>& problems) {
  // The file is not compared, so the order has meaning only within one file.
  std::stable_sort(problems.begin(), problems.end(), [](const CaseProblem& x, const CaseProblem& y) {
    return x.line != y.line ? x.line < y.line : x.column < y.column;
  });
}

}  // namespace case_file
}  // namespace slurox

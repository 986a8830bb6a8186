#pragma once
// Numbers in the texts of a case's problems and description: the shortest
// text that reads back as the same double, so nothing is lost or padded.

#include <charconv>
#include <string>

namespace slurox::case_file {

inline std::string number_text(double x) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
  return std::string(buffer, end);
}

}  // namespace slurox::case_file

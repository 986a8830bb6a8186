#pragma once
// Numbers in texts written for people and scripts (messages, CSV tables,
// summary.json, a case's problems): the shortest text that reads back as the
// same double, so nothing is lost or padded.

#include <charconv>
#include <string>

namespace slurox {

inline std::string number_text(double x) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
  return std::string(buffer, end);
}

}  // namespace slurox

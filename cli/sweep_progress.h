#pragma once
// The progress line of a sweep on a terminal, in the style of a run's: one
// line redrawn in place, with a bar of the cases done, their count, the time
// elapsed and, once a case is done, an estimate of the time left.
//
//   [##########--------------]  cases 12 of 40   elapsed 0:05   left ~0:12

#include <chrono>
#include <cstddef>
#include <ostream>
#include <span>

#include "cli/terminal_line.h"

namespace slurox::cli {

// "0:05", "12:34", "1:02:03".
void format_duration(std::span<char> buffer, double seconds);

// Writes the line (without '\r') into buffer, cut to its size; returns the
// characters written.
std::size_t format_sweep_progress(std::span<char> buffer, std::size_t done, std::size_t total,
                                  double elapsed_seconds);

class SweepProgressLine {
 public:
  explicit SweepProgressLine(std::ostream& out);

  void draw(std::size_t done, std::size_t total);
  // Erases the line, leaving the cursor at its start.
  void clear();

 private:
  TerminalLine line_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace slurox::cli

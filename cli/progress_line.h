#pragma once
// The progress line of a run on a terminal: one line, redrawn in place a few
// times a second at most, showing the time reached against the last output
// time on a logarithmic scale (a bar), the current height and the steps.
//
//   [##########--------------]  t = 123.4 of 1e+04   height 5.123   steps 812
//
// The bar measures the time elapsed since the start in units of the first
// step's length, logarithmically: consolidation moves in decades of time, and
// each decade gets its share of the bar.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>

#include "cli/terminal_line.h"
#include "slurox/run_options.hpp"

namespace slurox::cli {

// The part of the run done, from 0 at the start to 1 at the last output time:
// log(1 + elapsed / unit) / log(1 + total / unit). A run of no length is done.
double log_progress(double elapsed, double unit, double total);

// Writes the line (without '\r') into buffer, cut to its size; returns the
// characters written. Allocates nothing.
std::size_t format_progress_line(std::span<char> buffer, double done, double time,
                                 double last_time, double height, std::int32_t steps);

// The run's observer: told of every accepted step, it never cancels the run.
class ProgressLine final : public Observer {
 public:
  static constexpr std::chrono::milliseconds kInterval{250};

  // out is the terminal's stream; start_time and last_time the real times of
  // the initial state and of the last output.
  ProgressLine(std::ostream& out, double start_time, double last_time,
               std::chrono::milliseconds interval = kInterval);

  Decision on_step(const HistoryRow& step) override;
  // The same for a step at `time` with the top at `height`, the count of
  // accepted steps being `steps`.
  void on_step(double time, double height, std::int32_t steps);

  // Erases the line, leaving the cursor at its start.
  void clear();

 private:
  void draw(double time, double height, std::int32_t steps);

  TerminalLine line_;
  double start_time_;
  double last_time_;
  double unit_ = 0.0;  // the first step's length
  std::chrono::steady_clock::duration interval_;
  std::chrono::steady_clock::time_point next_draw_{};
};

}  // namespace slurox::cli

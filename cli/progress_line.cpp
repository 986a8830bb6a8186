/*
 * Maps elapsed time to a share of a bar, prints the line into a fixed buffer and hands it to the
 * terminal line. Steps reach on_step(), which lets a redraw through once the interval has passed;
 * draw() then works out the share and the text. The first step reported fixes the unit of the
 * logarithmic scale.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace slurox::cli {

double log_progress(double elapsed, double unit, double total) {
  // Written as !(x > 0) so that NaN is caught along with zero and negative values.
  if (!(total > 0.0)) return 1.0;
  if (!(elapsed > 0.0)) return 0.0;
  if (!(unit > 0.0)) unit = total;
  // With unit 1, total 99 and elapsed 9 this is log(10) / log(100) = 0.5.
  const double done = std::log1p(elapsed / unit) / std::log1p(total / unit);
  return std::clamp(done, 0.0, 1.0);
}

std::size_t format_progress_line(std::span<char> buffer, double done, double time,
                                 double last_time, double height, std::int32_t steps) {
  if (buffer.empty()) return 0;
  const std::array<char, kBarWidth + 1> bar = progress_bar(done);
  const int n = std::snprintf(buffer.data(), buffer.size(),
                              "[%s]  t = %.4g of %.4g   height %.4g   steps %d", bar.data(), time,
                              last_time, height, static_cast<int>(steps));
  return printed_length(n, buffer.size());
}

ProgressLine::ProgressLine(std::ostream& out, double start_time, double last_time,
                           std::chrono::milliseconds interval)
    : line_(out), start_time_(start_time), last_time_(last_time), interval_(interval) {}

Decision ProgressLine::on_step(const HistoryRow& step) {
  on_step(step.time, step.height, step.step);
  return Decision::Continue;
}

void ProgressLine::on_step(double time, double height, std::int32_t steps) {
  // Measured before the redraw test, so the unit does not depend on which steps are drawn.
  if (unit_ == 0.0) unit_ = time - start_time_;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_draw_) return;
  next_draw_ = now + interval_;
  draw(time, height, steps);
}

void ProgressLine::draw(double time, double height, std::int32_t steps) {
  std::array<char, kLineCapacity> line{};
  const double done = log_progress(time - start_time_, unit_, last_time_ - start_time_);
  const std::size_t length = format_progress_line(line, done, time, last_time_, height, steps);
  line_.draw(std::string_view(line.data(), length));
}

void ProgressLine::clear() { line_.clear(); }

}  // namespace slurox::cli

/*
 * Formats the progress of a sweep as text and redraws it on one terminal line. Each draw measures
 * the time since construction, builds the text in a local buffer and passes it to the terminal
 * line, so the object should be made just before the cases start.
 */
#include "cli/sweep_progress.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace slurox::cli {

void format_duration(std::span<char> buffer, double seconds) {
  if (buffer.empty()) return;
  // Rounded before it is split, so 59.6 s shows as 1:00 and not 0:60. A negative or non-finite
  // time counts as 0.
  const long long s = std::isfinite(seconds) && seconds > 0.0 ? std::llround(seconds) : 0;
  if (s >= 3600) {
    std::snprintf(buffer.data(), buffer.size(), "%lld:%02lld:%02lld", s / 3600, s / 60 % 60,
                  s % 60);
  } else {
    std::snprintf(buffer.data(), buffer.size(), "%lld:%02lld", s / 60, s % 60);
  }
}

std::size_t format_sweep_progress(std::span<char> buffer, std::size_t done, std::size_t total,
                                  double elapsed_seconds) {
  if (buffer.empty()) return 0;
  // A sweep of no cases shows a full bar instead of dividing by zero.
  const double part = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  const std::array<char, kBarWidth + 1> bar = progress_bar(part);
  std::array<char, 32> elapsed{};
  format_duration(elapsed, elapsed_seconds);
  std::string left;
  // The estimate takes the remaining cases at the mean pace so far: 12 of 40 done in 5 s leaves 5
  // * 28 / 12, about 12 s. It needs a case done to divide by, and is dropped at the end.
  if (done > 0 && done < total) {
    std::array<char, 32> estimate{};
    format_duration(estimate, elapsed_seconds * static_cast<double>(total - done) /
                                  static_cast<double>(done));
    left = std::string("   left ~") + estimate.data();
  }
  const int n = std::snprintf(buffer.data(), buffer.size(), "[%s]  cases %zu of %zu   elapsed %s%s",
                              bar.data(), done, total, elapsed.data(), left.c_str());
  // snprintf returns the length of the uncut text, which may exceed the buffer; draw uses the
  // result as the length of its view.
  return printed_length(n, buffer.size());
}

SweepProgressLine::SweepProgressLine(std::ostream& out)
    : line_(out), start_(std::chrono::steady_clock::now()) {}

void SweepProgressLine::draw(std::size_t done, std::size_t total) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  std::array<char, kLineCapacity> line{};
  const std::size_t length = format_sweep_progress(line, done, total, elapsed.count());
  line_.draw(std::string_view(line.data(), length));
}

void SweepProgressLine::clear() { line_.clear(); }

}  // namespace slurox::cli

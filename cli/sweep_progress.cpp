#include "cli/sweep_progress.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace slurox::cli {

namespace {

constexpr std::size_t kBarWidth = 24;
constexpr std::size_t kLineCapacity = 160;

void write_blanks(std::ostream& out, std::size_t count) {
  for (; count > 0; --count) out.put(' ');
}

}  // namespace

void format_duration(std::span<char> buffer, double seconds) {
  if (buffer.empty()) return;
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
  const double part = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  std::array<char, kBarWidth + 1> bar{};
  const auto filled = static_cast<std::size_t>(std::lround(part * static_cast<double>(kBarWidth)));
  for (std::size_t i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '-';
  std::array<char, 32> elapsed{};
  format_duration(elapsed, elapsed_seconds);
  std::string left;
  if (done > 0 && done < total) {
    std::array<char, 32> estimate{};
    format_duration(estimate, elapsed_seconds * static_cast<double>(total - done) /
                                  static_cast<double>(done));
    left = std::string("   left ~") + estimate.data();
  }
  const int n = std::snprintf(buffer.data(), buffer.size(), "[%s]  cases %zu of %zu   elapsed %s%s",
                              bar.data(), done, total, elapsed.data(), left.c_str());
  if (n < 0) return 0;
  return std::min(static_cast<std::size_t>(n), buffer.size() - 1);
}

SweepProgressLine::SweepProgressLine(std::ostream& out)
    : out_(out), start_(std::chrono::steady_clock::now()) {}

void SweepProgressLine::draw(std::size_t done, std::size_t total) {
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start_;
  std::array<char, kLineCapacity> line{};
  const std::size_t length = format_sweep_progress(line, done, total, elapsed.count());
  out_.put('\r');
  out_.write(line.data(), static_cast<std::streamsize>(length));
  // A shorter line than the one before leaves no tail of it behind.
  if (length < drawn_) write_blanks(out_, drawn_ - length);
  drawn_ = std::max(drawn_, length);
  out_.flush();
}

void SweepProgressLine::clear() {
  if (drawn_ == 0) return;
  out_.put('\r');
  write_blanks(out_, drawn_);
  out_.put('\r');
  out_.flush();
  drawn_ = 0;
}

}  // namespace slurox::cli

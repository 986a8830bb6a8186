#include "cli/progress_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace slurox::cli {

namespace {

constexpr std::size_t kBarWidth = 24;
constexpr std::size_t kLineCapacity = 160;

void write_blanks(std::ostream& out, std::size_t count) {
  static constexpr std::array<char, 32> kBlanks = [] {
    std::array<char, 32> blanks{};
    blanks.fill(' ');
    return blanks;
  }();
  while (count > 0) {
    const std::size_t part = std::min(count, kBlanks.size());
    out.write(kBlanks.data(), static_cast<std::streamsize>(part));
    count -= part;
  }
}

}  // namespace

double log_progress(double elapsed, double unit, double total) {
  if (!(total > 0.0)) return 1.0;
  if (!(elapsed > 0.0)) return 0.0;
  if (!(unit > 0.0)) unit = total;
  const double done = std::log1p(elapsed / unit) / std::log1p(total / unit);
  return std::clamp(done, 0.0, 1.0);
}

std::size_t format_progress_line(std::span<char> buffer, double done, double time,
                                 double last_time, double height, std::int32_t steps) {
  if (buffer.empty()) return 0;
  std::array<char, kBarWidth + 1> bar{};
  const auto filled = static_cast<std::size_t>(std::lround(done * static_cast<double>(kBarWidth)));
  for (std::size_t i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '-';
  const int n = std::snprintf(buffer.data(), buffer.size(),
                              "[%s]  t = %.4g of %.4g   height %.4g   steps %d", bar.data(), time,
                              last_time, height, static_cast<int>(steps));
  if (n < 0) return 0;
  return std::min(static_cast<std::size_t>(n), buffer.size() - 1);
}

ProgressLine::ProgressLine(std::ostream& out, double start_time, double last_time,
                           std::chrono::milliseconds interval)
    : out_(out), start_time_(start_time), last_time_(last_time), interval_(interval) {}

Decision ProgressLine::on_step(const HistoryRow& step) {
  on_step(step.time, step.height, step.step);
  return Decision::Continue;
}

void ProgressLine::on_step(double time, double height, std::int32_t steps) {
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
  out_.put('\r');
  out_.write(line.data(), static_cast<std::streamsize>(length));
  // A shorter line than the one before leaves no tail of it behind.
  if (length < drawn_) write_blanks(out_, drawn_ - length);
  drawn_ = std::max(drawn_, length);
  out_.flush();
}

void ProgressLine::clear() {
  if (drawn_ == 0) return;
  out_.put('\r');
  write_blanks(out_, drawn_);
  out_.put('\r');
  out_.flush();
  drawn_ = 0;
}

}  // namespace slurox::cli

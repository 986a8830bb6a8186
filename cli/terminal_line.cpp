/*
 * Draws one terminal line over and over: a carriage return goes back to its start, and blanks
 * cover what the new text does not. drawn_ links the calls.
 */
#include "cli/terminal_line.h"

#include <algorithm>
#include <cmath>

namespace slurox::cli {

namespace {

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

std::array<char, kBarWidth + 1> progress_bar(double done) {
  std::array<char, kBarWidth + 1> bar{};
  // Rounds to the nearest mark: 0.5 fills 12 of the 24, and 0.99 fills all of them.
  const auto filled = static_cast<std::size_t>(std::lround(done * static_cast<double>(kBarWidth)));
  for (std::size_t i = 0; i < kBarWidth; ++i) bar[i] = i < filled ? '#' : '-';
  return bar;
}

std::size_t printed_length(int n, std::size_t capacity) {
  if (n < 0 || capacity == 0) return 0;
  // snprintf returns the length it wanted: 200 in a buffer of 160 gives 159.
  return std::min(static_cast<std::size_t>(n), capacity - 1);
}

void TerminalLine::draw(std::string_view text) {
  out_.put('\r');
  out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  // A shorter line than the one before leaves no tail of it behind.
  if (text.size() < drawn_) write_blanks(out_, drawn_ - text.size());
  // Does not shrink before clear(), which must blank the widest text drawn.
  drawn_ = std::max(drawn_, text.size());
  out_.flush();
}

void TerminalLine::clear() {
  if (drawn_ == 0) return;
  out_.put('\r');
  write_blanks(out_, drawn_);
  out_.put('\r');
  out_.flush();
  drawn_ = 0;
}

}  // namespace slurox::cli

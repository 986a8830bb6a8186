#pragma once
// A line of a terminal redrawn in place, and the bar of a part done, which the
// progress lines of a run and of a sweep both draw:
//
//   [##########--------------]  ...

#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>

namespace slurox::cli {

inline constexpr std::size_t kBarWidth = 24;
// Room for a whole line; a longer one is cut to it.
inline constexpr std::size_t kLineCapacity = 160;

// The bar of a part done from 0 to 1: '#' for the part done, '-' for the rest,
// kBarWidth marks and a closing NUL.
std::array<char, kBarWidth + 1> progress_bar(double done);

// The characters snprintf left in a buffer of `capacity` when it returned n:
// what it wrote, cut to the buffer (none on an error).
std::size_t printed_length(int n, std::size_t capacity);

class TerminalLine {
 public:
  explicit TerminalLine(std::ostream& out) : out_(out) {}

  // Draws text over the line (text without '\r'). Allocates nothing.
  void draw(std::string_view text);
  // Erases the line, leaving the cursor at its start.
  void clear();

 private:
  std::ostream& out_;
  std::size_t drawn_ = 0;  // characters on the line now
};

}  // namespace slurox::cli

#pragma once
// The sink of a run's console records: it passes them on to the terminal (or
// nowhere, for a quiet run) and keeps the last few lines, so that the reason
// a run stopped can be shown even when the console was not.

#include <cstddef>
#include <deque>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace slurox::cli {

class ConsoleTail : public std::streambuf {
 public:
  // forward may be null: the records are then only kept.
  ConsoleTail(std::streambuf* forward, std::size_t kept_lines);

  // The last complete lines written that are not blank (without their CR LF),
  // oldest first, and the unfinished line if any.
  std::vector<std::string> last_lines() const;

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void keep(char ch);

  std::streambuf* forward_;
  std::size_t kept_lines_;
  std::deque<std::string> lines_;
  std::string current_;
};

}  // namespace slurox::cli

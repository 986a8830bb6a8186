/*
 * Collects console characters into lines while passing them to another stream buffer. No put area
 * is set, so single characters arrive through overflow and blocks through xsputn; both feed keep,
 * which builds current_ and moves it into lines_ at a newline.
 */
#include "cli/console_tail.h"

namespace slurox::cli {

ConsoleTail::ConsoleTail(std::streambuf* forward, std::size_t kept_lines)
    : forward_(forward), kept_lines_(kept_lines) {}

std::vector<std::string> ConsoleTail::last_lines() const {
  std::vector<std::string> lines(lines_.begin(), lines_.end());
  if (!current_.empty()) lines.push_back(current_);
  return lines;
}

void ConsoleTail::keep(char ch) {
  if (ch == '\r') return;
  if (ch != '\n') {
    current_ += ch;
    return;
  }
  // A blank record tells nothing about why a run stopped.
  if (current_.find_first_not_of(' ') != std::string::npos) lines_.push_back(std::move(current_));
  // The move leaves the string's content unspecified, so the clear gives the next line an empty
  // start; it also drops a blank record.
  current_.clear();
  if (lines_.size() > kept_lines_) lines_.pop_front();
}

ConsoleTail::int_type ConsoleTail::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  keep(traits_type::to_char_type(ch));
  if (forward_ && traits_type::eq_int_type(forward_->sputc(traits_type::to_char_type(ch)),
                                           traits_type::eof())) {
    return traits_type::eof();
  }
  return ch;
}

std::streamsize ConsoleTail::xsputn(const char* text, std::streamsize count) {
  // Kept before forwarding, so a short write there still leaves the whole text here.
  for (std::streamsize i = 0; i < count; ++i) keep(text[i]);
  if (forward_) return forward_->sputn(text, count);
  return count;
}

int ConsoleTail::sync() { return forward_ ? forward_->pubsync() : 0; }

}  // namespace slurox::cli

/*
 * Splits console text at each LF and routes it by the number of complete records so far: straight
 * to the forward buffer for the head, into a ring of strings after it. overflow and xsputn both
 * feed take, which alone advances the ring and the count. finish writes the gap's count and the
 * ring once; later text passes straight through.
 */
#include "run/bounded_console.h"

#include <cstring>
#include <ostream>


namespace slurox::run_control {

BoundedConsole::BoundedConsole(std::streambuf* forward, std::size_t head, std::size_t tail)
    : forward_(forward), head_(head), tail_(tail) {}

BoundedConsole::~BoundedConsole() { finish(); }

std::uint64_t BoundedConsole::held_records() const {
  if (held_.size() < tail_) return next_;  // slots 0 .. next_ - 1, then the unfinished one
  // The unfinished record has taken the oldest one's slot: with tail_ = 3, two complete records
  // remain.
  return writing_ ? tail_ - 1 : tail_;
}

std::uint64_t BoundedConsole::left_out() const {
  if (records_ <= head_) return 0;
  return records_ - head_ - held_records();
}

void BoundedConsole::take(const char* text, std::size_t count, bool ends_record) {
  if (finished_ || records_ < head_) {
    pass_on(text, count);
  } else if (tail_ > 0) {
    if (next_ == held_.size()) held_.emplace_back();
    if (!writing_) held_[next_].clear();  // the oldest record held drops out
    writing_ = true;
    held_[next_].append(text, count);
  }
  if (!ends_record) return;
  if (!finished_ && records_ >= head_ && tail_ > 0) {
    next_ = (next_ + 1) % tail_;
    writing_ = false;
  }
  // Counted only after routing, so every piece of a record, its LF included, goes the same way.
  ++records_;
}

void BoundedConsole::pass_on(const char* text, std::size_t count) {
  const auto length = static_cast<std::streamsize>(count);
  // A short write is remembered, not retried; overflow and xsputn still report success to the
  // stream.
  if (forward_->sputn(text, length) != length) failed_ = true;
}

BoundedConsole::int_type BoundedConsole::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  if (forward_ == nullptr) return ch;
  const char c = traits_type::to_char_type(ch);
  take(&c, 1, c == '\n');
  return ch;
}

std::streamsize BoundedConsole::xsputn(const char* text, std::streamsize count) {
  if (forward_ == nullptr) return count;
  auto rest = static_cast<std::size_t>(count);
  while (rest > 0) {
    const auto* found = static_cast<const char*>(std::memchr(text, '\n', rest));
    const std::size_t length =
        found == nullptr ? rest : static_cast<std::size_t>(found - text) + 1;
    take(text, length, found != nullptr);
    text += length;
    rest -= length;
  }
  return count;
}

// Flushes only what has passed on; records in the ring stay there until finish.
int BoundedConsole::sync() { return forward_ != nullptr ? forward_->pubsync() : 0; }

void BoundedConsole::finish() {
  if (finished_) return;
  finished_ = true;
  if (forward_ == nullptr) return;
  if (const std::uint64_t dropped = left_out(); dropped > 0) {
    const std::string line = " " + std::to_string(dropped) +
                             " RECORDS OF THE CONSOLE LEFT OUT HERE: THE FIRST " +
                             std::to_string(head_) + " AND THE LAST " +
                             std::to_string(held_records()) + " ARE KEPT\r\n";
    pass_on(line.data(), line.size());
  }
  // Oldest first. A ring not yet full holds its records in order from slot
  // 0; a full one from the slot after the one being written, round to it.
  const std::size_t slots = held_.size();
  std::size_t first = 0;
  // With three slots and slot 1 being written, the order is 2, 0, 1. A tail_ of 0 never sets
  // writing_, so the modulo by zero is not reached.
  if (slots == tail_) first = writing_ ? (next_ + 1) % slots : next_;
  for (std::size_t k = 0; k < slots; ++k) {
    const std::string& record = held_[(first + k) % slots];
    pass_on(record.data(), record.size());
  }
  if (forward_->pubsync() == -1) failed_ = true;
}

}  // namespace slurox::run_control

#pragma once
// The sink of a run's console records that keeps a long console to a bounded
// size: the first records pass on as they come, the last ones are held back
// and passed on at the end, and one record in between counts those left out.
// A run of a few thousand steps writes some tens of thousands of records; one
// that creeps on to the bound of its steps writes hundreds of megabytes, of
// which only the start and the end tell anything. Every record passed on is
// byte for byte the one the run wrote; a console of at most
// kConsoleHeadRecords + kConsoleTailRecords records passes on whole.

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>
#include <vector>

namespace slurox::run_control {

// Records (lines ending in LF) passed on from the start and from the end: an
// ordinary run's whole console, some 2.5 MB at most.
inline constexpr std::size_t kConsoleHeadRecords = 20000;
inline constexpr std::size_t kConsoleTailRecords = 20000;

class BoundedConsole : public std::streambuf {
 public:
  // forward may be null: every record is then dropped, unexamined.
  explicit BoundedConsole(std::streambuf* forward, std::size_t head = kConsoleHeadRecords,
                          std::size_t tail = kConsoleTailRecords);
  // Passes on what finish() has not.
  ~BoundedConsole() override;
  BoundedConsole(const BoundedConsole&) = delete;
  BoundedConsole& operator=(const BoundedConsole&) = delete;

  // Passes on the record counting those left out, if any, then the records
  // held back and the unfinished one; what is written later passes on as it
  // comes.
  void finish();

  // Complete records written so far, and how many of them were left out.
  std::uint64_t records() const { return records_; }
  std::uint64_t left_out() const;
  // A record could not be passed on whole.
  bool failed() const { return failed_; }

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  // Takes text that lies within one record (at most one LF, at its end).
  void take(const char* text, std::size_t count, bool ends_record);
  void pass_on(const char* text, std::size_t count);
  // The complete records held back.
  std::uint64_t held_records() const;

  std::streambuf* forward_;
  std::size_t head_;
  std::size_t tail_;
  std::uint64_t records_ = 0;
  bool finished_ = false;
  bool failed_ = false;
  // The records held back: a ring of tail_ slots, next_ the one to fill.
  std::vector<std::string> held_;
  std::size_t next_ = 0;
  bool writing_ = false;  // slot next_ holds the start of the record being written
};

}  // namespace slurox::run_control

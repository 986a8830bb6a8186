// The bounded console of an in-memory run: a console of at most head + tail
// records passes on whole; a longer one passes on its first head records, one
// record counting those left out, and its last tail records, each byte for
// byte as written, whatever pieces the records were written in.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "run/bounded_console.h"
#include "run_fixture.h"
#include "slurox/run_options.hpp"

namespace slurox::test {
namespace {

using run_control::BoundedConsole;

// Records of different lengths, each ending in CR LF.
std::vector<std::string> numbered_records(std::size_t count) {
  std::vector<std::string> records;
  for (std::size_t i = 0; i < count; ++i) {
    records.push_back(" RECORD " + std::string(i % 7, '.') + std::to_string(i) + "\r\n");
  }
  return records;
}

// What the bound must give, worked out from the records themselves.
std::string expected_console(const std::vector<std::string>& records, const std::string& unfinished,
                             std::size_t head, std::size_t tail) {
  std::string out;
  // An unfinished record takes a place as a record does.
  if (records.size() + (unfinished.empty() ? 0 : 1) <= head + tail) {
    for (const std::string& r : records) out += r;
    return out + unfinished;
  }
  const std::size_t kept_tail = unfinished.empty() ? tail : tail - 1;
  for (std::size_t i = 0; i < head; ++i) out += records[i];
  out += " " + std::to_string(records.size() - head - kept_tail) +
         " RECORDS OF THE CONSOLE LEFT OUT HERE: THE FIRST " + std::to_string(head) +
         " AND THE LAST " + std::to_string(kept_tail) + " ARE KEPT\r\n";
  for (std::size_t i = records.size() - kept_tail; i < records.size(); ++i) out += records[i];
  return out + unfinished;
}

struct BoundCase {
  const char* name;
  std::size_t records;
  std::string unfinished;  // text after the last LF
  std::size_t piece;       // the size of the pieces written (0: one character at a time)
};

TEST(BoundedConsole, KeepsTheFirstAndLastRecordsAndCountsTheRest) {
  constexpr std::size_t head = 4;
  constexpr std::size_t tail = 3;
  const BoundCase cases[] = {
      {"none", 0, "", 5},
      {"fewer than the head", 2, "", 5},
      {"head and tail exactly", 7, "", 5},
      {"one more than head and tail", 8, "", 5},
      {"many, in pieces across records", 1000, "", 13},
      {"many, character by character", 100, "", 0},
      {"many, all in one piece", 100, "", 100000},
      {"many, the last unfinished", 100, " THE LAST", 9},
      {"head and tail exactly, then an unfinished one", 7, " PART", 3},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> records = numbered_records(c.records);
    std::string all;
    for (const std::string& r : records) all += r;
    all += c.unfinished;

    std::ostringstream sink;
    {
      BoundedConsole bounded(sink.rdbuf(), head, tail);
      std::ostream console(&bounded);
      if (c.piece == 0) {
        for (const char ch : all) console.put(ch);
      } else {
        for (std::size_t at = 0; at < all.size(); at += c.piece) {
          console << all.substr(at, c.piece);
        }
      }
      console.flush();
      EXPECT_EQ(bounded.records(), c.records);
    }  // the end of the sink passes on what is held back
    EXPECT_EQ(sink.str(), expected_console(records, c.unfinished, head, tail));
  }
}

TEST(BoundedConsole, WithNoTailKeepsTheHeadAndTheCountAndWritesOnAfterItsEnd) {
  std::ostringstream sink;
  BoundedConsole bounded(sink.rdbuf(), 2, 0);
  std::ostream console(&bounded);
  for (const std::string& r : numbered_records(5)) console << r;
  bounded.finish();
  EXPECT_EQ(bounded.left_out(), 3U);
  console << " AFTER\r\n";
  const std::vector<std::string> r = numbered_records(2);
  EXPECT_EQ(sink.str(), r[0] + r[1] +
                            " 3 RECORDS OF THE CONSOLE LEFT OUT HERE: THE FIRST 2 AND THE LAST 0 "
                            "ARE KEPT\r\n AFTER\r\n");
}

// A run through the in-memory entry whose console passes the bound (a
// largest step of 1e-6 to the bound of 11000 steps): its console is that of
// the same run on a session, bounded as above.
TEST(BoundedConsole, BoundsTheConsoleOfALongInMemoryRun) {
  RunInputs in = quick_inputs();
  in.MAXDT = 1e-6;
  in.max_steps = 11000;
  set_output_times(in, {1.0});
  CaseRun whole;
  RunInputs on_session = in;
  whole.run(on_session);
  const std::string full = whole.console();

  std::ostringstream console;
  RunOptions options;
  options.console = &console;
  const Result bounded = run_inputs(in, options);
  EXPECT_EQ(bounded.summary.status, 3);

  std::vector<std::string> records;
  for (std::size_t at = 0; at < full.size();) {
    const std::size_t end = full.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the console ends with a complete record";
    records.push_back(full.substr(at, end + 1 - at));
    at = end + 1;
  }
  ASSERT_GT(records.size(), run_control::kConsoleHeadRecords + run_control::kConsoleTailRecords);
  EXPECT_TRUE(console.str() == expected_console(records, "", run_control::kConsoleHeadRecords,
                                                run_control::kConsoleTailRecords));
  EXPECT_LT(console.str().size(), full.size());
}

}  // namespace
}  // namespace slurox::test

// The height a filling schedule places, as schedule.csv records it: the
// corners worked out by hand for schedules of rates, pauses and layers, and
// the table read back exactly.

#include "cli/filling_schedule.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/csv_export.h"
#include "cli/result_files.h"

namespace slurox::cli {
namespace {

// A stage from begin to end at a rate, a pause (rate 0), or a layer of a
// height placed at begin = end.
struct Stage {
  double begin, end, rate_or_height;
};

// Builds a case with only its start time and filling set; the rest keeps its defaults.
slurox::Case staged(double start, const std::vector<Stage>& stages) {
  slurox::Case c;
  c.times.start = start;
  for (const Stage& s : stages) {
    FillingStage stage;
    stage.begin = s.begin;
    stage.end = s.end;
    // Equal times are tested first, so a layer is never taken for a pause, whatever its height.
    if (s.begin == s.end) {
      stage.kind = FillingStage::Kind::Layer;
      stage.height = s.rate_or_height;
    } else if (s.rate_or_height == 0.0) {
      stage.kind = FillingStage::Kind::Pause;
    } else {
      // The kind keeps its default here. A negative rate also comes this way, unchanged, so that
      // placed_heights itself has to treat it as a pause.
      stage.rate = s.rate_or_height;
    }
    c.filling.push_back(stage);
  }
  return c;
}

TEST(FillingSchedule, CornersOfRatesPausesAndLayers) {
  struct Row {
    const char* what;
    slurox::Case schedule;
    std::vector<PlacedHeight> corners;
  };
  // In the second row nothing is placed until 20, then 0.5 x 10 = 5 by 30 and 0.25 x 4 = 1 more by
  // 34, which makes 6; the time 30 shared by both stages gives one corner. A layer gives two
  // corners at one time, before and after it. Pauses alone leave just the start, and no stage
  // leaves no corner.
  const Row cases[] = {
      // 0-2000 at 1e-3 (2.0), a pause, a layer of 1.0 at 4000: 3.0 in all.
      {"a pond filled, paused and lifted",
       staged(0.0, {{0.0, 2000.0, 1e-3}, {2000.0, 4000.0, 0.0}, {4000.0, 4000.0, 1.0}}),
       {{0.0, 0.0}, {2000.0, 2.0}, {4000.0, 2.0}, {4000.0, 3.0}}},
      {"a first stage after the start, a second on its heels",
       staged(10.0, {{20.0, 30.0, 0.5}, {30.0, 34.0, 0.25}}),
       {{10.0, 0.0}, {20.0, 0.0}, {30.0, 5.0}, {34.0, 6.0}}},
      {"a negative rate is a pause too", staged(0.0, {{0.0, 5.0, -1.0}, {5.0, 5.0, 0.75}}),
       {{0.0, 0.0}, {5.0, 0.0}, {5.0, 0.75}}},
      {"pauses only", staged(0.0, {{0.0, 5.0, 0.0}}), {{0.0, 0.0}}},
      {"no stage", staged(0.0, {}), {}},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<PlacedHeight> corners = placed_heights(c.schedule);
    ASSERT_EQ(corners.size(), c.corners.size());
    for (std::size_t k = 0; k < corners.size(); ++k) {
      // Times must be exact, but heights are sums of products and may be off by rounding: the
      // tolerance grows with the height, 4e-15 at 3.0.
      EXPECT_EQ(corners[k].time, c.corners[k].time) << k;
      EXPECT_NEAR(corners[k].height, c.corners[k].height, 1e-15 * (1.0 + c.corners[k].height))
          << k;
    }
  }
}

TEST(FillingSchedule, TheTableReadsBackExactly) {
  // 0.1 + 0.2 and 1/3 are chosen because a short decimal would not give them back: the first is
  // not the double 0.3 and needs 17 digits.
  const std::vector<PlacedHeight> corners{{0.0, 0.0}, {0.1 + 0.2, 1.0 / 3.0}, {1e5, 2.5}};
  std::ostringstream out;
  write_schedule_csv(out, corners);
  EXPECT_EQ(out.str().rfind("# units: time unit,length unit\ntime,placed_height\n0,0\n"
                            "0.30000000000000004,",
                            0),
            0u)
      << out.str();
  const std::vector<PlacedHeight> read = parse_schedule_csv(out.str());
  ASSERT_EQ(read.size(), corners.size());
  for (std::size_t k = 0; k < read.size(); ++k) {
    EXPECT_EQ(read[k].time, corners[k].time);
    EXPECT_EQ(read[k].height, corners[k].height);
  }

  // The line number in the message counts the header as 1. "nan" is refused although it can be
  // read as a number, because it is not finite.
  const std::pair<const char*, const char*> malformed[] = {
      {"time,height\n0,0\n", "schedule.csv:1: expected the header \"time,placed_height\""},
      {"time,placed_height\n0,0\n5\n", "schedule.csv:3: expected a line of two finite numbers"},
      {"time,placed_height\n0,zero\n", "schedule.csv:2: expected a line of two finite numbers"},
      {"time,placed_height\n0,0\n1,nan\n", "schedule.csv:3: expected a line of two finite"},
  };
  for (const auto& [text, message] : malformed) {
    try {
      parse_schedule_csv(text);
      ADD_FAILURE() << "read: " << text;
    } catch (const ResultFileError& error) {
      // Only the beginning is compared, so an expected message may be cut short, as the last one
      // is.
      EXPECT_EQ(std::string(error.what()).rfind(message, 0), 0u) << error.what();
    }
  }
}

}  // namespace
}  // namespace slurox::cli

// The reader of the result files against files that real runs wrote: every
// value it reads back agrees with what the run handed to its host, to the
// digits the records carry; several runs appended to the same files come
// back as separate runs; a malformed file names its line.

#include "cli/result_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/run/run_fixture.h"

namespace {

using slurox::RunInputs;
using slurox::cli::Listing;
using slurox::cli::parse_ts_out;
using slurox::cli::parse_vd_out;
using slurox::cli::read_run_folder;
using slurox::cli::ResultFileError;
using slurox::cli::TsRun;
using slurox::cli::VdRun;
using slurox::test::CaseRun;
using slurox::test::E0_of;
using slurox::test::HostArrays;
using slurox::test::written_as;

// A 1 m slurry of the physics soil: e = 5 (sigma' + 0.1)^-0.2.
RunInputs small_slurry(std::int32_t bottom_code) {
  RunInputs in = slurox::test::slurry_inputs();
  in.H0 = 1.0;
  in.MAXDT = 1.0;
  in.bottom_code = bottom_code;
  return in;
}

// The steady-state height the run reported on its console.
double console_steady_height(const CaseRun& run) {
  const auto lines = slurox::test::records_starting(run.console_records(), " STEADY STATE HEIGHT = ");
  EXPECT_EQ(lines.size(), 1u);
  return lines.empty() ? 0.0 : std::stod(lines[0].substr(23));
}

// Listings and time-series rows against the host's arrays of the same run:
// the label exactly, every number to the four digits its field shows.
// `columns` outputs of the arrays are compared (a run without output times
// lists its start twice but stores it once).
void expect_matches_arrays(const VdRun& vd, const TsRun& ts, const HostArrays& host,
                           std::size_t columns) {
  ASSERT_GE(vd.listings.size(), columns);
  ASSERT_EQ(ts.rows.size(), vd.listings.size());
  for (std::size_t n = 1; n <= columns; ++n) {
    const Listing& listing = vd.listings[n - 1];
    EXPECT_EQ(listing.initial, n == 1) << "output " << n;
    EXPECT_TRUE(written_as(listing.time, host.RTIME[n - 1], 4)) << "output " << n;
    EXPECT_TRUE(written_as(ts.rows[n - 1].time, host.RTIME[n - 1], 4)) << "output " << n;
    EXPECT_TRUE(written_as(ts.rows[n - 1].height, host.RHEIGHT[n - 1], 4)) << "output " << n;
    ASSERT_EQ(listing.rows.size(), static_cast<std::size_t>(slurox::kResultRows));
    for (std::size_t r = 1; r <= listing.rows.size(); ++r) {
      const auto& row = listing.rows[r - 1];
      const std::size_t at = HostArrays::at(n, r);
      EXPECT_EQ(row.node, host.RNODE[at]) << "output " << n << " row " << r;
      EXPECT_TRUE(written_as(row.elevation, host.RELEV[at], 4)) << "output " << n << " row " << r;
      EXPECT_TRUE(written_as(row.void_ratio, host.RVOID[at], 4)) << "output " << n << " row " << r;
    }
    // The top node heads the listing: its elevation is the column's height.
    EXPECT_TRUE(written_as(listing.rows.front().elevation, host.RHEIGHT[n - 1], 4));
  }
}

TEST(ResultFiles, EveryRecordOfAHeadPathRun) {
  // A pressure head at the base: the steady state is found from the head, and
  // its two flow records open "vd.out".
  CaseRun run;
  RunInputs in = small_slurry(2);
  slurox::test::set_output_times(in, {1.0, 5.0, 20.0});
  ASSERT_EQ(run.run(in).status, 0) << run.console();

  const std::vector<VdRun> vd = parse_vd_out(run.file("vd.out"));
  const std::vector<TsRun> ts = parse_ts_out(run.file("ts.out"));
  ASSERT_EQ(vd.size(), 1u);
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_EQ(vd[0].listings.size(), 4u);  // the start and three output times
  expect_matches_arrays(vd[0], ts[0], run.arrays, run.arrays.columns());

  // Water flows down to the base at head 0 from the top at head H0: the
  // velocity is positive and the head lost lies between 0 and H0.
  ASSERT_TRUE(vd[0].steady_velocity.has_value());
  ASSERT_TRUE(vd[0].steady_head_loss.has_value());
  EXPECT_GT(*vd[0].steady_velocity, 0.0);
  EXPECT_GT(*vd[0].steady_head_loss, 0.0);
  EXPECT_LT(*vd[0].steady_head_loss, in.H0);
  const double steady_height = console_steady_height(run);

  const auto steady = vd[0].steady_state();
  ASSERT_EQ(steady.size(), 51u);
  EXPECT_TRUE(written_as(steady.front().elevation, steady_height, 4));
  EXPECT_EQ(steady.back().elevation, 0.0);
  // The top of the steady column carries no effective stress: e = E0 there.
  EXPECT_TRUE(written_as(steady.front().void_ratio, E0_of(in), 4));
  // The initial listing also lists the solid content GS / (GS + e).
  const auto& first = vd[0].listings[0].rows[0];
  EXPECT_TRUE(written_as(first.solid_content, in.GS / (in.GS + E0_of(in)), 4));
  EXPECT_EQ(vd[0].listings[1].rows[0].alpha, 1.0);  // no crust

  // The closing record: the solids of the column, H0 / (1 + E0), to 15 digits.
  ASSERT_TRUE(ts[0].solids_height.has_value());
  EXPECT_TRUE(written_as(*ts[0].solids_height, in.H0 / (1.0 + E0_of(in)), 15));
  EXPECT_FALSE(ts[0].desiccation_start.has_value());

  const auto folder = read_run_folder(run.directory());
  ASSERT_EQ(folder.size(), 1u);
  EXPECT_EQ(folder[0].profiles.listings.size(), 4u);
  EXPECT_EQ(folder[0].series.rows.size(), 4u);
}

TEST(ResultFiles, RunsAppendedToTheSameFilesComeBackApart) {
  CaseRun session;
  // 1: a head-path run with two output times.
  RunInputs head = small_slurry(2);
  slurox::test::set_output_times(head, {1.0, 10.0});
  ASSERT_EQ(session.run(head).status, 0) << session.console();
  const HostArrays first = session.arrays;
  // 2: no output time: the starting state is listed twice.
  session.arrays = HostArrays{};
  RunInputs still = small_slurry(1);
  ASSERT_EQ(session.run(still).status, 0) << session.console();
  const HostArrays second = session.arrays;
  // 3: a run continued from three measured points: no steady state.
  session.arrays = HostArrays{};
  RunInputs continued = small_slurry(1);
  const std::vector<double> z{0.0, 0.4, 0.9};
  const std::vector<double> e{6.0, 7.0, E0_of(continued)};
  continued.continue_code = 1;
  continued.ND = 3;
  continued.given_ZNODE = z;
  continued.given_ERATIO = e;
  continued.starting_time = 2.0;
  slurox::test::set_output_times(continued, {3.0, 4.0, 8.0});
  ASSERT_EQ(session.run(continued).status, 0) << session.console();
  const HostArrays third = session.arrays;

  const std::vector<VdRun> vd = parse_vd_out(session.file("vd.out"));
  const std::vector<TsRun> ts = parse_ts_out(session.file("ts.out"));
  ASSERT_EQ(vd.size(), 3u);
  ASSERT_EQ(ts.size(), 3u);
  EXPECT_EQ(first.columns(), 3u);
  expect_matches_arrays(vd[0], ts[0], first, first.columns());
  expect_matches_arrays(vd[1], ts[1], second, 1);
  expect_matches_arrays(vd[2], ts[2], third, third.columns());
  EXPECT_EQ(vd[1].listings.size(), 2u);
  EXPECT_TRUE(vd[1].listings[1].initial);

  EXPECT_TRUE(vd[0].steady_velocity.has_value());
  EXPECT_FALSE(vd[1].steady_velocity.has_value());  // no head at the base
  EXPECT_EQ(vd[1].steady_state().size(), 51u);      // but a steady state
  EXPECT_TRUE(vd[2].steady_state().empty());        // none for a continued run
  for (const TsRun& run : ts) EXPECT_TRUE(run.solids_height.has_value());

  const auto folder = read_run_folder(session.directory());
  ASSERT_EQ(folder.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(folder[k].profiles.listings.size(), vd[k].listings.size()) << "run " << k + 1;
    EXPECT_EQ(folder[k].profiles.steady_velocity.has_value(), k == 0) << "run " << k + 1;
  }
}

// Records of the files, for the hand-made texts below.
std::string records(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Right-justified fields of a row, after a label I4 unless it is empty.
std::string row(const std::string& label, std::initializer_list<std::string> values,
                std::size_t width) {
  std::string text = label.empty() ? "" : std::string(4 - label.size(), ' ') + label;
  for (const std::string& v : values) text += std::string(width - v.size(), ' ') + v;
  return text;
}

const std::string kInitialHeadings = records(
    {"                  INITIAL STATE                         STEADY STATE",
     "                      VOID       SOLID      WATER                    VOID",
     " -NODE--ELEVATION-   -RATIO-   -CONTENT-  -PRESSURE-  -ELEVATION-   -RATIO-"});
const std::string kOrdinaryHeadings =
    records({"                     VOID        SOLID      WATER        ALPHA",
             " -NODE--ELEVATION-  -RATIO-    -CONTENT-  -PRESSURE-    -VALUES-"});
const std::string kSeriesHeadings =
    records({"                         AVERAGE   CUMULATED  CUMULATED",
             "               SOIL        DRY      OUTFLOW    OUTFLOW          CRUST\t",
             "   -TIME-    -HEIGHT-   -DENSITY-    -TOP-     -BOTTOM-      -THINKNESS-"});
const std::string kInitialRow =
    row("2", {"0.1000E+01", "0.7924E+01", "0.2506E+00", "0.0000E+00", "0.4999E+00", "0.7924E+01"},
        12) + "\r\n";
const std::string kOrdinaryRow =
    row("2", {"0.9000E+00", "0.7000E+01", "0.2750E+00", "0.0000E+00", "0.1000E+01"}, 12) + "\r\n";
const std::string kSeriesRow =
    row("", {"0.0000E+00", "0.1000E+01", "0.2913E+01", "0.0000E+00", "0.0000E+00", "0.0000E+00"},
        11) + "\r\n";

TEST(ResultFiles, EveryFormOfANumberField) {
  // Fixed point, exponent form with its letter dropped for three digits,
  // NaN, infinities and the asterisks of a value that did not fit.
  const std::string text =
      records({"TIME =       1000.    "}) + kInitialHeadings +
      row("51", {"0.1000+101", "NaN", "-Inf", "Inf", "************", "-.5000E-03"}, 12) +
      "\r\n" + records({"TIME =      0.1000E-01"}) + kOrdinaryHeadings + kOrdinaryRow;
  const auto runs = parse_vd_out(text);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].listings.size(), 2u);
  EXPECT_EQ(runs[0].listings[0].time, 1000.0);
  EXPECT_EQ(runs[0].listings[1].time, 0.01);
  const auto& r = runs[0].listings[0].rows.at(0);
  EXPECT_EQ(r.node, 51);
  EXPECT_EQ(r.elevation, 1e100);
  EXPECT_TRUE(std::isnan(r.void_ratio));
  EXPECT_EQ(r.solid_content, -INFINITY);
  EXPECT_EQ(r.water_pressure, INFINITY);
  EXPECT_TRUE(std::isnan(r.steady_elevation));
  EXPECT_EQ(r.steady_void_ratio, -0.0005);
  // Lines ending in LF alone read the same.
  std::string unix_text = text;
  for (std::size_t at; (at = unix_text.find("\r\n")) != std::string::npos;) unix_text.erase(at, 1);
  EXPECT_EQ(parse_vd_out(unix_text)[0].listings[1].rows.at(0).void_ratio, 7.0);
}

struct Malformed {
  const char* name;
  bool vd;  // vd.out, else ts.out
  std::string text;
  std::size_t line;
  const char* expected;  // part of the message
};

TEST(ResultFiles, AMalformedFileNamesItsLineAndWhatWasExpected) {
  const std::string time = records({"TIME =       0.000    "});
  const std::vector<Malformed> cases = {
      {"foreign first record", true, records({"hello"}), 1, "expected a time record \"TIME = \""},
      {"time without a number", true, records({"TIME = soon"}), 1, "a time record with a number"},
      {"time at the end", true, time, 2, "the headings of a listing, found the end of the file"},
      {"unknown heading", true, time + records({" NODE ELEVATION"}), 2,
       "the heading of a listing"},
      {"heading cut short", true,
       time + kInitialHeadings.substr(0, kInitialHeadings.find('\n') + 1) + records({"  VOID"}), 3,
       "the initial listing's heading"},
      {"bad number in a row", true,
       time + kInitialHeadings + row("51", {"0.1000E+02", "0.79X4E+01", "0", "0", "0", "0"}, 12) +
           "\r\n",
       5, "an initial listing row (I4, 6E12.4)"},
      {"ordinary row in an initial listing", true, time + kInitialHeadings + kOrdinaryRow, 5,
       "an initial listing row"},
      {"listing without rows", true, time + kInitialHeadings + time, 5, "a listing row"},
      {"ordinary listing first", true, time + kOrdinaryHeadings + kOrdinaryRow, 1,
       "the initial listing of a run"},
      {"velocity without head loss", true,
       records({"STEADY STATE VELOCITY =   0.123456E-05"}) + time, 2,
       "\"STEADY STATE HEAD LOSS = \""},
      {"row before the headings", false, kSeriesRow, 1, "the time-series heading"},
      {"row of five values", false,
       kSeriesHeadings + row("", {"0.1", "0.1", "0.1", "0.1", "0.1"}, 11) + "\r\n", 4,
       "a time-series row (6E11.4)"},
      {"row after the closing record", false,
       kSeriesHeadings + kSeriesRow + records({" THE TOTAL HEIGHT OF SOIL SOLID IS    0.11"}) +
           kSeriesRow,
       6, "a closing record or the heading of the next run"},
  };
  for (const Malformed& c : cases) {
    const char* file = c.vd ? "vd.out" : "ts.out";
    try {
      if (c.vd) {
        parse_vd_out(c.text, file);
      } else {
        parse_ts_out(c.text, file);
      }
      ADD_FAILURE() << c.name << ": no error";
    } catch (const ResultFileError& e) {
      EXPECT_EQ(e.file(), file) << c.name;
      EXPECT_EQ(e.line(), c.line) << c.name << ": " << e.what();
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(std::string(file) + ":" + std::to_string(c.line) + ": expected ", 0),
                0u)
          << c.name << ": " << message;
      EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
    }
  }
}

TEST(ResultFiles, AFolderWhoseFilesDisagreeIsRefused) {
  slurox::test::TemporaryDirectory dir;
  const auto write = [&dir](const char* name, const std::string& text) {
    std::ofstream(dir.path() / name, std::ios::binary) << text;
  };
  // No files at all.
  EXPECT_THROW(read_run_folder(dir.path()), ResultFileError);
  // Two listings in vd.out, one row in ts.out.
  write("vd.out", records({"TIME =       0.000    "}) + kInitialHeadings + kInitialRow +
                      records({"TIME =       1.000    "}) + kOrdinaryHeadings + kOrdinaryRow);
  write("ts.out", kSeriesHeadings + kSeriesRow);
  try {
    read_run_folder(dir.path());
    ADD_FAILURE() << "no error";
  } catch (const ResultFileError& e) {
    EXPECT_EQ(e.line(), 6u);
    EXPECT_NE(std::string(e.what()).find("more listings than"), std::string::npos) << e.what();
  }
  // The same times in both: accepted, paired.
  write("ts.out", kSeriesHeadings + kSeriesRow +
                      row("", {"0.1000E+01", "0.9", "0.1", "0.1", "0.0", "0.0"}, 11) + "\r\n");
  const auto runs = read_run_folder(dir.path());
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].series.rows.at(1).height, 0.9);
  EXPECT_EQ(runs[0].profiles.listings.at(1).rows.at(0).alpha, 1.0);
}

}  // namespace

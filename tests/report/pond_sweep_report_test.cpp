// The report's sections of a pond (its periods table, every header with its
// unit, and its three figures drawn with finite coordinates) and the page of
// a sweep's folder (its bands as a fan chart, its tornado, their tables);
// the stacking of a period's volumes, and the periods a folder's table gives
// back.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "report/period_volumes.h"
#include "slurox/report.hpp"
#include "slurox/run_options.hpp"

namespace slurox {
namespace {

namespace fs = std::filesystem;

const std::string kPond =
    "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\nGW = 9.81\n"
    "[layer]\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\nbottom = \"impervious\"\n"
    "[pond]\narea = [[0.0, 1000.0], [20.0, 3000.0]]\ncrest = 20.0\nperiod = 10.0\n"
    "water_density = 1.0\n"
    "[[filling]]\nbegin = 0.0\nend = 30.0\ndry_mass_rate = 5.0\nsolids_content = 0.4\n"
    "[time]\nmax_step = 2.0\noutput = [30.0, 60.0]\n"
    "[numerics]\nscheme = \"adaptive\"\nelements = 60\n";
const std::string kUnits = "[units]\nlength = \"m\"\nstress = \"kPa\"\ntime = \"day\"\n";

std::vector<std::string> all(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1].str());
  }
  return found;
}

// The part of the page from a section's heading to the next heading.
std::string section(const std::string& html, const std::string& heading) {
  const std::size_t begin = html.find(">" + heading + "</h2>");
  if (begin == std::string::npos) return "";
  const std::size_t end = html.find("<h2", begin);
  return html.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Every corner of every line and area of an SVG: each a finite pair within
// the chart's own width and height. Returns the count of corners.
std::size_t check_corners(const std::string& svg) {
  const std::vector<std::string> size =
      all(svg, std::regex("<svg[^>]* width=\"([0-9]+)\""));
  const std::vector<std::string> tall =
      all(svg, std::regex("<svg[^>]* height=\"([0-9]+)\""));
  EXPECT_EQ(size.size(), 1u);
  EXPECT_EQ(tall.size(), 1u);
  if (size.size() != 1 || tall.size() != 1) return 0;
  const double width = std::stod(size[0]);
  const double height = std::stod(tall[0]);
  std::size_t corners = 0;
  for (const std::string& points :
       all(svg, std::regex("<(?:polyline|polygon)[^>]* points=\"([^\"]*)\""))) {
    std::istringstream in(points);
    std::string pair;
    while (in >> pair) {
      const std::size_t comma = pair.find(',');
      EXPECT_NE(comma, std::string::npos) << pair;
      if (comma == std::string::npos) continue;
      const double x = std::stod(pair.substr(0, comma));
      const double y = std::stod(pair.substr(comma + 1));
      EXPECT_TRUE(std::isfinite(x) && std::isfinite(y)) << pair;
      // Clipped to the frame, but the corners themselves never run wild.
      EXPECT_GT(x, -10.0 * width) << pair;
      EXPECT_LT(x, 11.0 * width) << pair;
      EXPECT_GT(y, -10.0 * height) << pair;
      EXPECT_LT(y, 11.0 * height) << pair;
      ++corners;
    }
  }
  return corners;
}

TEST(PondReport, HoldsThePeriodsTableAndItsFiguresInTheDeclaredMassUnit) {
  const Case c = parse_case(kPond + kUnits + "mass = \"t\"\n", "pond.toml");
  Result r = run(c);
  ASSERT_EQ(r.summary.status, 0) << r.message;
  ASSERT_EQ(r.periods.size(), 6u);
  // The climate's volumes, as a pond under its climate has them.
  for (std::size_t k = 0; k < r.periods.size(); ++k) {
    r.periods[k].rain = 3.0 + static_cast<double>(k);
    r.periods[k].evaporation = 2.0;
    r.periods[k].decant = k % 2 == 0 ? 1.0 : 0.0;
    r.periods[k].supernatant_depth = 0.25;
  }
  const std::string html = report_html(c, r, "", "pond");
  const std::vector<std::string> sections = all(html, std::regex("<h2 id=\"[^\"]*\">([^<]*)</h2>"));
  ASSERT_GE(sections.size(), 3u);
  EXPECT_EQ(sections[sections.size() - 3], "Pond periods");

  const std::string periods = section(html, "Pond periods");
  const std::vector<std::string> header = all(periods, std::regex("<th>([^<]*)</th>"));
  ASSERT_EQ(header.size(), 13u);
  const std::regex with_unit(".* \\((day|m|t|t/m3|m3)\\)$");
  for (const std::string& h : header) EXPECT_TRUE(std::regex_match(h, with_unit)) << h;
  EXPECT_EQ(header[2], "dry mass stored (t)");
  EXPECT_EQ(header[3], "average dry density (t/m3)");
  // A row per period, the time of each first.
  const std::vector<std::string> times = all(periods, std::regex("<tr><td>([^<]*)</td>"));
  ASSERT_EQ(times.size(), r.periods.size());
  EXPECT_EQ(std::stod(times.back()), r.periods.back().time);

  // The levels, the dry mass, the density, the volumes: every corner finite.
  const std::vector<std::string> svgs = all(periods, std::regex("(<svg[\\s\\S]*?</svg>)"));
  ASSERT_EQ(svgs.size(), 4u);
  for (const std::string& svg : svgs) EXPECT_GT(check_corners(svg), 0u);
  // Two lines of levels (the supernatant above the surface); an area of
  // each volume some period has (the slurry placed below E0 bleeds none, the
  // impervious base expels none), every volume in the legend.
  EXPECT_EQ(all(svgs[0], std::regex("(<polyline)")).size(), 2u);
  std::size_t volumes = 0;
  for (const report::PeriodVolume& v : report::period_volumes()) {
    bool some = false;
    for (const PeriodRow& p : r.periods) some = some || p.*v.field != 0.0;
    volumes += some ? 1 : 0;
  }
  EXPECT_GE(volumes, 4u);
  EXPECT_EQ(all(svgs[3], std::regex("(<polygon)")).size(), volumes);
  for (const char* name : {"bleed (in)", "rain (in)", "evaporation (out)", "decant (out)"}) {
    EXPECT_NE(svgs[3].find(std::string(">") + name + "<"), std::string::npos) << name;
  }
  EXPECT_NE(svgs[2].find("dry density (t/m3)"), std::string::npos);

  // Without a declared mass the masses say that their unit is not known.
  const Case unnamed = parse_case(kPond + kUnits, "pond.toml");
  const std::string plain = report_html(unnamed, r, "", "pond");
  EXPECT_NE(section(plain, "Pond periods").find("<th>dry mass stored (mass unit)</th>"),
            std::string::npos);
  // A case without a pond has no such section, whatever its result holds.
  Case no_pond = c;
  no_pond.pond.reset();
  EXPECT_EQ(report_html(no_pond, r, "", "x").find("Pond periods"), std::string::npos);
}

// The bars of each volume sit on those stacked before it: what a period
// brings from 0 up, what it takes from 0 down, each as wide as its period.
TEST(PeriodVolumes, StackWhatAPeriodBringsUpAndWhatItTakesDown) {
  PeriodRow first;
  first.time = 10.0;
  first.bleed = 1.0;
  first.expelled_top = 2.0;
  first.expelled_base = 0.5;
  first.rain = 4.0;
  first.evaporation = 3.0;
  first.decant = 1.5;
  PeriodRow second = first;
  second.time = 25.0;
  second.rain = 0.0;
  second.decant = 0.0;
  const std::vector<report::StackedArea> areas =
      report::stacked_period_volumes({first, second}, 2.0);
  ASSERT_EQ(areas.size(), 6u);
  // Up the tops period by period, back along the feet: 8 corners each.
  const report::StackedArea& rain = areas[3];
  EXPECT_EQ(rain.name, "rain");
  EXPECT_FALSE(rain.taken_away);
  EXPECT_EQ(rain.time, (std::vector<double>{2.0, 10.0, 10.0, 25.0, 25.0, 10.0, 10.0, 2.0}));
  EXPECT_EQ(rain.volume, (std::vector<double>{7.5, 7.5, 3.5, 3.5, 3.5, 3.5, 3.5, 3.5}));
  const report::StackedArea& decant = areas[5];
  EXPECT_TRUE(decant.taken_away);
  EXPECT_EQ(decant.volume, (std::vector<double>{-4.5, -4.5, -3.0, -3.0, -3.0, -3.0, -3.0, -3.0}));
  const report::StackedArea& bleed = areas[0];
  EXPECT_EQ(bleed.volume, (std::vector<double>{1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0}));
  EXPECT_FALSE(bleed.empty);
  second.bleed = first.bleed = 0.0;
  EXPECT_TRUE(report::stacked_period_volumes({first, second}, 2.0)[0].empty);
}

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("slurox_pond_sweep_report_" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  void write(const char* name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc) << text;
  }
  fs::path folder_;
};

using PondTables = Folder;

TEST_F(PondTables, GiveThePeriodsBackWithTheClimateColumnsWhereTheTableHasThem) {
  write("summary.json",
        "{\"ending\": \"last_output_time\", \"status\": 0, \"message\": \"\", \"scheme\": "
        "\"adaptive\", \"final_time\": 20, \"final_height\": 1, \"steady_state_height\": null, "
        "\"solids_height\": 0.5, \"top_outflow\": 0, \"bottom_outflow\": 0, "
        "\"water_balance_error\": 0, \"steps\": 1, \"solves\": 1}\n");
  write("profiles.csv",
        "time,node,elevation,void_ratio,solid_content,effective_stress,pore_pressure,"
        "excess_pore_pressure\n0,1,0,2,0.5,0,0,0\n");
  write("history.csv",
        "time,height,top_outflow,bottom_outflow,step,iterations,time_step,"
        "base_excess_pore_pressure,water_balance_error\n20,1,0,0,1,1,20,,0\n");
  write("periods.csv",
        "# units: day,m,t,t/m3,m3,m3,m3\n"
        "time,surface,dry_mass,dry_density,storage_left,expelled_top,expelled_base\n"
        "10,0.5,200,1.1,,2.5,0.25\n20,1,400,1.2000000000000002,300,5,0.5\n");
  Result r = read_run_tables(folder_);
  ASSERT_EQ(r.periods.size(), 2u);
  EXPECT_FALSE(r.periods[0].storage_left);
  EXPECT_EQ(r.periods[1].storage_left, 300.0);
  EXPECT_EQ(r.periods[1].dry_density, 1.2000000000000002);
  EXPECT_EQ(r.periods[1].rain, 0.0);
  write("periods.csv",
        "time,surface,dry_mass,dry_density,storage_left,expelled_top,expelled_base,"
        "supernatant_volume,supernatant_depth,bleed,rain,evaporation,decant\n"
        "10,0.5,200,1.1,,2.5,0.25,40,0.4,7,8,9,10\n");
  r = read_run_tables(folder_);
  ASSERT_EQ(r.periods.size(), 1u);
  EXPECT_EQ(r.periods[0].supernatant_volume, 40.0);
  EXPECT_EQ(r.periods[0].supernatant_depth, 0.4);
  EXPECT_EQ(r.periods[0].bleed, 7.0);
  EXPECT_EQ(r.periods[0].rain, 8.0);
  EXPECT_EQ(r.periods[0].evaporation, 9.0);
  EXPECT_EQ(r.periods[0].decant, 10.0);
}

using SweepFolder = Folder;

TEST_F(SweepFolder, ItsPageHoldsTheBandsAndTheTornadoWithTheirTables) {
  write("sweep.csv",
        "# units: -,m/day,-,m\n"
        "case,material.C,ending,final_height\n"
        "0,1e-5,last_output_time,4.5\n1,2e-5,last_output_time,4.25\n2,3e-5,stopped,\n");
  write("bands.csv",
        "# units: -,day,-,series unit,series unit,series unit\n"
        "# series units: height m,settlement m,top_outflow m,bottom_outflow m,"
        "base_excess_pore_pressure kPa\n"
        "series,time,cases,p5,p50,p95\n"
        "height,10,2,4.75,4.8,4.9\nheight,100,2,4.4,4.5,4.6\nheight,1000,2,4.2,4.25,4.3\n"
        "settlement,10,2,0.1,0.2,0.25\nsettlement,100,2,,0.5,\n");
  write("sensitivity.csv",
        "# units: -,day,-,-,-,-\n"
        "output,time,input,cases,rank_correlation,regression\n"
        "final_height,,material.C,2,-1,-0.25\nfinal_height,,material.D,2,1,0.75\n"
        "final_height,,layer.H0,2,,\nsettlement,10,material.C,2,1,0.5\n");
  ASSERT_TRUE(is_sweep_folder(folder_));
  const std::string html = sweep_report_html(folder_, "trial");
  EXPECT_NE(html.find("<title>slurox sweep: trial</title>"), std::string::npos);
  EXPECT_NE(html.find("Units: m, kPa, day."), std::string::npos);
  const std::vector<std::string> sections = all(html, std::regex("<h2 id=\"[^\"]*\">([^<]*)</h2>"));
  EXPECT_EQ(sections, (std::vector<std::string>{"Cases", "Bands", "Sensitivity"}));
  EXPECT_NE(section(html, "Cases").find("<th>material.C (m/day)</th>"), std::string::npos);

  // A fan of the height, its one band about the median; none of the
  // settlement, whose second time lacks two percentiles.
  const std::string bands = section(html, "Bands");
  const std::vector<std::string> fans = all(bands, std::regex("(<svg[\\s\\S]*?</svg>)"));
  ASSERT_EQ(fans.size(), 1u);
  EXPECT_GT(check_corners(fans[0]), 0u);
  EXPECT_EQ(all(fans[0], std::regex("(<polygon)")).size(), 1u);
  EXPECT_EQ(all(fans[0], std::regex("(<polyline)")).size(), 1u);
  EXPECT_NE(fans[0].find("height (m)"), std::string::npos);
  EXPECT_NE(fans[0].find("time (day)"), std::string::npos);
  EXPECT_EQ(all(bands, std::regex("(<tr><td>)")).size(), 5u);

  // A bar of each key that moves the final height, the largest on top.
  const std::string sensitivity = section(html, "Sensitivity");
  const std::vector<std::string> tornado = all(sensitivity, std::regex("(<svg[\\s\\S]*?</svg>)"));
  ASSERT_EQ(tornado.size(), 1u);
  EXPECT_GT(check_corners(tornado[0]), 0u);
  EXPECT_EQ(all(tornado[0], std::regex("(<polygon)")).size(), 2u);
  const std::vector<std::string> keys =
      all(tornado[0], std::regex("text-anchor=\"end\">([^<]*)</text>"));
  ASSERT_EQ(keys.size(), 2u);
  // Drawn from the bottom up: the smaller first.
  EXPECT_EQ(keys, (std::vector<std::string>{"material.C", "material.D"}));
  EXPECT_EQ(all(sensitivity, std::regex("(<tr><td>)")).size(), 4u);
}

TEST_F(SweepFolder, WithoutBandsOrSweepTableItSaysSoOrIsRefused) {
  write("sweep.csv", "# units: -,m\ncase,final_height\n0,4.5\n");
  const std::string html = sweep_report_html(folder_);
  EXPECT_NE(html.find("no bands"), std::string::npos);
  EXPECT_EQ(html.find("<svg"), std::string::npos);
  fs::remove(folder_ / "sweep.csv");
  EXPECT_FALSE(is_sweep_folder(folder_));
  try {
    sweep_report_html(folder_);
    ADD_FAILURE() << "a folder without sweep.csv gave a page";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("sweep.csv"), std::string::npos) << e.what();
  }
  // A run's folder is not taken for a sweep's.
  write("sweep.csv", "case\n0\n");
  write("case.toml", "");
  EXPECT_FALSE(is_sweep_folder(folder_));
}

}  // namespace
}  // namespace slurox

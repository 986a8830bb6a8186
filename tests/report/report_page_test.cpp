// The report page of a run: every section, every figure with units on its
// axes, the case file shown as text and never as markup; and the Result a
// folder's tables give back, refused with the file named when they are not
// a run's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "slurox/case.hpp"
#include "slurox/report.hpp"
#include "slurox/run_options.hpp"
#include "slurox/units.hpp"

namespace slurox {
namespace {

namespace fs = std::filesystem;

Case staged_case() {
  Case c;
  c.material = {5.0, -0.2, 0.1, 1.0e-5, 4.0, 2.65, 9.81};
  c.layer = {1.0, 0.5};
  c.times.max_step = 5.0;
  c.times.output = {10.0, 100.0, 400.0};
  FillingStage rate;
  rate.begin = 0.0;
  rate.end = 50.0;
  rate.rate = 0.01;
  c.filling = {rate};
  c.units = {"m", "kPa", "day"};
  return c;
}

std::vector<std::string> all(const std::string& text, const std::regex& pattern) {
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1].str());
  }
  return found;
}

// Whether a value of an attribute of the page (a chart's coordinates among
// them) holds a number that is not finite. A scan, not a regular
// expression: the page is too long for the library's recursive matcher.
bool an_attribute_is_not_finite(const std::string& html) {
  for (std::size_t at = html.find("=\""); at != std::string::npos; at = html.find("=\"", at + 2)) {
    const std::size_t end = html.find('"', at + 2);
    if (end == std::string::npos) return false;
    const std::string value = html.substr(at + 2, end - at - 2);
    if (value.find("nan") != std::string::npos || value.find("inf") != std::string::npos) {
      return true;
    }
    at = end - 1;
  }
  return false;
}

TEST(ReportPage, HoldsEverySectionAndEveryAxisCarriesItsUnit) {
  const Case c = staged_case();
  const Result r = run(c);
  ASSERT_EQ(r.summary.status, 0) << r.message;
  const std::string html = report_html(c, r, "", "pond");
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<title>slurox run: pond</title>"), std::string::npos);
  const std::vector<std::string> sections = all(html, std::regex("<h2 id=\"[^\"]*\">([^<]*)</h2>"));
  EXPECT_EQ(sections,
            (std::vector<std::string>{"Summary", "Case", "Water balance", "Settlement", "Profiles",
                                      "Pore pressure at the base", "Accuracy", "Case file"}));
  // Two laws, two settlement axes, three profiles, the base's pressure.
  EXPECT_EQ(all(html, std::regex("<svg([^>]*)>")).size(), 8u);
  // Each axis label of each figure ends in its unit in parentheses, of the
  // declared units or "-" for a number without one.
  const std::regex label("class=\"axis-label\">([^<]+)</text>");
  const std::regex unit(".*\\((-|m|kPa|day|m/day|day, log scale|kPa/m)\\)$");
  std::size_t labels = 0;
  for (const std::string& text : all(html, label)) {
    EXPECT_TRUE(std::regex_match(text, unit)) << text;
    ++labels;
  }
  EXPECT_EQ(labels, 16u);
  // The schedule's height placed on the starting column, and the outputs.
  EXPECT_NE(html.find(">placed height<"), std::string::npos);
  EXPECT_NE(html.find(">t = 400 day<"), std::string::npos);
  // The case file, as the case's own text when none is given.
  EXPECT_NE(html.find("[units]\nlength = &quot;m&quot;"), std::string::npos);
}

// A case of several materials shows each material's laws, its deposit and
// its loads, and none of the one [material] it does not have (whose
// constants are all 0 there).
TEST(ReportPage, ACaseOfSeveralMaterialsShowsItsOwnLawsLayersAndLoads) {
  Case c = read_case(fs::path(SLUROX_EXAMPLES_DIR) / "tailings_on_clay.toml");
  c.times.output = {100.0, 2100.0};
  c.numerics.elements = 60;
  const Result r = run(c);
  ASSERT_EQ(r.summary.status, 0) << r.message;
  const std::string html = report_html(c, r, "", "layers");
  for (const char* text :
       {">tailings<", ">clay<", ">sand<", "e = A (s + Z)^B, A = 2.2, B = -0.12, Z = 2",
        "k = C e^D / (1 + e), C = 3e-05, D = 4.5", ">in equilibrium under the layers above<",
        ">a step<", ">18.8 kPa<", ">tailings at e = 7<", "Compression laws (virgin lines)"}) {
    EXPECT_NE(html.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(html.find(">A1<"), std::string::npos);
  EXPECT_EQ(html.find("constant of the compression law"), std::string::npos);
  // Each law is drawn from numbers: no point of a chart is not finite.
  EXPECT_FALSE(an_attribute_is_not_finite(html));
}

// A pond's climate is part of its case: the series, its factor and decant
// depth, and its rates drawn against time.
TEST(ReportPage, APondsClimateIsPartOfItsCase) {
  Case c = read_case(fs::path(SLUROX_EXAMPLES_DIR) / "pond_five_years.toml");
  c.numerics.elements = 100;
  const Result r = run(c);
  ASSERT_EQ(r.summary.status, 0) << r.message;
  const std::string html = report_html(c, r, "", "pond");
  for (const char* text : {">pond_five_years_climate.csv<", ">evaporation factor<", ">0.8<",
                           ">0.2 m<", ">Climate<", ">potential evaporation<"}) {
    EXPECT_NE(html.find(text), std::string::npos) << text;
  }
  EXPECT_FALSE(an_attribute_is_not_finite(html));
}

TEST(ReportPage, TheCaseFileIsShownAsTextNeverAsMarkup) {
  const Case c = staged_case();
  const Result r = run(c);
  const std::string html =
      report_html(c, r, "# </pre><script>alert('x')</script>\n", "<b>name</b>");
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_NE(html.find("&lt;/pre&gt;&lt;script&gt;alert(&#39;x&#39;)"), std::string::npos);
}

class RunTables : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("slurox_report_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    write("summary.json",
          "{\"ending\": \"last_output_time\", \"status\": 0, \"message\": \"\", \"scheme\": "
          "\"adaptive\", \"final_time\": 0.30000000000000004, \"final_height\": 1.25, "
          "\"steady_state_height\": null, \"solids_height\": 0.5, \"top_outflow\": 0.25, "
          "\"bottom_outflow\": 0, \"water_balance_error\": 0, \"steps\": 2, \"solves\": 4}\n");
    write("profiles.csv",
          "# units: day,-,m,-,-,kPa,kPa,kPa\n"
          "time,node,elevation,void_ratio,solid_content,effective_stress,pore_pressure,"
          "excess_pore_pressure\n"
          "0,2,1.5,2.75,0.5,-0,0,0\n0,1,0,2.25,0.25,3,14.715,1e-300\n"
          "0.30000000000000004,2,1.25,2.5,0.375,,,\n0.30000000000000004,1,0,2,0.125,,,\n");
    write("history.csv",
          "# units: day,m,m,m,-,-,day,kPa,-\n"
          "time,height,top_outflow,bottom_outflow,step,iterations,time_step,"
          "base_excess_pore_pressure,water_balance_error\n"
          "0.1,1.4,0.05,0,1,10,0.1,7.25,0\n0.30000000000000004,1.25,0.25,0,2,4,0.2,,0\n");
  }
  void TearDown() override { fs::remove_all(folder_); }
  void write(const char* name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary | std::ios::trunc) << text;
  }
  fs::path folder_;
};

TEST_F(RunTables, GiveTheResultDigitForDigit) {
  const Result r = read_run_tables(folder_);
  EXPECT_EQ(r.summary.ending, RunEnding::LastOutputTime);
  EXPECT_EQ(r.summary.scheme, Scheme::Adaptive);
  EXPECT_EQ(r.summary.final_time, 0.1 + 0.2);
  EXPECT_FALSE(r.summary.steady_state_height);
  ASSERT_EQ(r.outputs.size(), 2u);
  EXPECT_EQ(r.outputs[0].excess_pore_pressure, (std::vector<double>{0.0, 1e-300}));
  // A profile that lists no stresses has none, rather than NaNs.
  EXPECT_TRUE(r.outputs[1].effective_stress.empty());
  EXPECT_EQ(r.outputs[1].void_ratio, (std::vector<double>{2.5, 2.0}));
  ASSERT_EQ(r.history.size(), 2u);
  EXPECT_EQ(r.history[0].base_excess_pore_pressure, 7.25);
  EXPECT_FALSE(r.history[1].base_excess_pore_pressure);
  EXPECT_FALSE(r.steady_state);
}

TEST_F(RunTables, ThatAreNoRunsAreRefusedWithTheFileNamed) {
  const auto refusal = [this]() -> std::string {
    try {
      read_run_tables(folder_);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "";
  };
  write("history.csv", "time,height\n1,2,3\n");
  EXPECT_NE(refusal().find("history.csv"), std::string::npos) << refusal();
  write("profiles.csv", "time,node,elevation\nsoon,1,0\n");
  EXPECT_NE(refusal().find("profiles.csv: \"soon\""), std::string::npos) << refusal();
  write("summary.json", "{\"ending\": \"tomorrow\"}");
  EXPECT_NE(refusal().find("summary.json"), std::string::npos) << refusal();
  fs::remove(folder_ / "summary.json");
  EXPECT_NE(refusal().find("summary.json"), std::string::npos) << refusal();
}

}  // namespace
}  // namespace slurox

// The SVG writer of the report's figures: points placed on their axes, those
// that have no place left out, every text escaped.

#include "report/svg_chart.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace slurox::report {
namespace {

// The points of each polyline, in drawing units.
std::vector<std::vector<std::pair<double, double>>> polylines(const std::string& svg) {
  std::vector<std::vector<std::pair<double, double>>> lines;
  const std::regex line("<polyline[^>]* points=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), line); it != std::sregex_iterator();
       ++it) {
    std::vector<std::pair<double, double>> points;
    std::istringstream in((*it)[1].str());
    for (std::string pair; in >> pair;) {
      const std::size_t comma = pair.find(',');
      points.emplace_back(std::stod(pair.substr(0, comma)), std::stod(pair.substr(comma + 1)));
    }
    lines.push_back(points);
  }
  return lines;
}

TEST(SvgChart, PointsAreEvenlyPlacedOnTheirScale) {
  // On a log axis, 1, 10, 100 are evenly spaced; 0, -1 and NaN have no place.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const Scale scale : {Scale::Linear, Scale::Log}) {
    Chart chart;
    chart.id = "c";
    chart.x_scale = scale;
    chart.series.push_back(
        {"", {-1.0, 0.0, 1.0, 10.0, 100.0, nan}, {5.0, 5.0, 1.0, 2.0, 3.0, 4.0}});
    const auto lines = polylines(svg_chart(chart));
    ASSERT_EQ(lines.size(), 1u);
    const auto& p = lines[0];
    ASSERT_EQ(p.size(), scale == Scale::Log ? 3u : 5u);
    const std::size_t at = scale == Scale::Log ? 0 : 2;
    const double first = p[at + 1].first - p[at].first;
    const double second = p[at + 2].first - p[at + 1].first;
    if (scale == Scale::Log) {
      EXPECT_NEAR(first, second, 0.02);
    } else {
      EXPECT_NEAR(second / first, 10.0, 0.01);
    }
    // y grows upward: a larger value is drawn higher, a smaller y.
    EXPECT_GT(p[at].second, p[at + 1].second);
  }
}

TEST(SvgChart, TextsAreEscapedAndAnEmptyChartSaysSo) {
  Chart chart;
  chart.id = "c";
  chart.title = "<script>alert(1)</script>";
  chart.x_label = "x & y";
  chart.series.push_back({"\"quoted\"", {}, {}});
  const std::string svg = svg_chart(chart);
  EXPECT_EQ(svg.find("<script>"), std::string::npos);
  EXPECT_NE(svg.find("&lt;script&gt;"), std::string::npos);
  EXPECT_NE(svg.find("x &amp; y"), std::string::npos);
  EXPECT_NE(svg.find("&quot;quoted&quot;"), std::string::npos);
  EXPECT_NE(svg.find("nothing to draw"), std::string::npos);
  EXPECT_TRUE(polylines(svg).empty());
}

}  // namespace
}  // namespace slurox::report

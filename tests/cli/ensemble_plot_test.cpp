// The ensemble's figures: the fan chart fills one polygon per pair of
// percentiles through every time at which all of them are defined, the
// median drawn over them; the tornado draws one bar per coefficient of the
// final height, from zero to the coefficient, the largest on top; a series
// or an output with nothing to draw is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/plot.h"
#include "tests/run/run_fixture.h"

namespace {

namespace fs = std::filesystem;
using slurox::Band;
using slurox::Sensitivity;

using Points = std::vector<std::pair<double, double>>;

// The filled shapes of an SVG PLplot drew (the page's white background left
// out), in the page's coordinates (y upwards), in the order drawn.
std::vector<Points> filled_shapes(const fs::path& file) {
  const std::string svg = slurox::test::read_bytes(file);
  std::vector<Points> shapes;
  const std::regex element("<polyline([^>]*)>");
  const std::regex fill("fill=\"(#[0-9A-Fa-f]{6})\"");
  const std::regex points("points=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
       it != std::sregex_iterator(); ++it) {
    const std::string attributes = (*it)[1];
    std::smatch found;
    if (!std::regex_search(attributes, found, fill) || found[1] == "#FFFFFF") continue;
    Points shape;
    if (std::regex_search(attributes, found, points)) {
      std::istringstream list(found[1].str());
      double x = 0.0;
      double y = 0.0;
      char comma = 0;
      while (list >> x >> comma >> y) shape.emplace_back(x, y);
    }
    shapes.push_back(std::move(shape));
  }
  return shapes;
}

std::pair<double, double> x_extent(const Points& shape) {
  const auto [low, high] = std::minmax_element(
      shape.begin(), shape.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return {low->first, high->first};
}

double middle_y(const Points& shape) {
  double sum = 0.0;
  for (const auto& p : shape) sum += p.second;
  return sum / static_cast<double>(shape.size());
}

TEST(EnsembleFigures, TheFanChartFillsEachPairOfPercentilesAtTheCompleteTimes) {
  const slurox::test::TemporaryDirectory scratch;
  const double nan = std::nan("");
  // Five percentiles at four times; the last time lacks its upper ones and
  // the settlement's bands are another series.
  const std::vector<Band> bands{
      {"height", 0.0, 10, {10.0, 10.0, 10.0, 10.0, 10.0}},
      {"height", 1.0, 10, {8.0, 8.5, 9.0, 9.5, 9.8}},
      {"height", 2.0, 10, {7.0, 7.6, 8.0, 8.8, 9.1}},
      {"height", 3.0, 1, {6.5, 6.5, 6.5, nan, nan}},
      {"settlement", 1.0, 10, {0.2, 0.5, 1.0, 1.5, 2.0}},
  };
  ASSERT_TRUE(slurox::cli::has_fan_chart(bands, "height"));
  const fs::path file = scratch.path() / "bands.svg";
  slurox::cli::draw_fan_chart(bands, "height", file, slurox::cli::ImageFormat::Svg);
  const std::vector<Points> shapes = filled_shapes(file);
  ASSERT_EQ(shapes.size(), 2u);  // 5 to 95 and 25 to 75, in this order
  for (const Points& shape : shapes) EXPECT_EQ(shape.size(), 6u);  // 3 times there and back
  // The outer band is the wider: at time 1 it spans 1.8 against 1.0.
  EXPECT_GT(std::abs(shapes[0][1].second - shapes[0][4].second),
            std::abs(shapes[1][1].second - shapes[1][4].second));

  // A series with a single complete time draws no chart.
  const std::vector<Band> one{bands[0], bands[3]};
  EXPECT_FALSE(slurox::cli::has_fan_chart(one, "height"));
  EXPECT_THROW(slurox::cli::draw_fan_chart(one, "height", file, slurox::cli::ImageFormat::Svg),
               slurox::cli::PlotError);
  EXPECT_FALSE(slurox::cli::has_fan_chart(bands, "top_outflow"));
}

TEST(EnsembleFigures, TheTornadoDrawsTheFinalHeightsCoefficientsLargestOnTop) {
  const slurox::test::TemporaryDirectory scratch;
  const double nan = std::nan("");
  const std::vector<Sensitivity> sensitivities{
      {"final_height", std::nullopt, "material.C", 20, 0.1, 0.2},
      {"final_height", std::nullopt, "material.B1", 20, -0.9, -0.8},
      {"final_height", std::nullopt, "material.D", 20, nan, nan},  // did not vary
      {"settlement", 100.0, "material.C", 20, 0.9, 0.95},
  };
  ASSERT_TRUE(slurox::cli::has_tornado(sensitivities));
  const fs::path file = scratch.path() / "tornado.svg";
  slurox::cli::draw_tornado(sensitivities, file, slurox::cli::ImageFormat::Svg);
  std::vector<Points> bars = filled_shapes(file);
  ASSERT_EQ(bars.size(), 2u);
  // C's bar the first, B1's (left of zero) the second.
  if (x_extent(bars[0]).first < x_extent(bars[1]).first) std::swap(bars[0], bars[1]);
  // Both bars start at the zero line; B1's runs left of it, four times as
  // far as C's runs right, and sits above it.
  const auto [c_left, c_right] = x_extent(bars[0]);
  const auto [b_left, b_right] = x_extent(bars[1]);
  EXPECT_NEAR(c_left, b_right, 0.05);
  const double zero = c_left;
  EXPECT_NEAR((zero - b_left) / (c_right - zero), 4.0, 0.05);
  EXPECT_GT(middle_y(bars[1]), middle_y(bars[0]));

  const std::vector<Sensitivity> none{sensitivities[2], sensitivities[3]};
  EXPECT_FALSE(slurox::cli::has_tornado(none));
  EXPECT_THROW(slurox::cli::draw_tornado(none, file, slurox::cli::ImageFormat::Svg),
               slurox::cli::PlotError);
}

}  // namespace

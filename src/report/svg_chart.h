#pragma once
// A small writer of line charts as SVG text, for figures that sit inline in
// a page and need nothing else to show: a frame with ticks and grid lines on
// linear or logarithmic axes, lines (solid or dashed), markers, filled
// areas, a legend.
// Points that are not finite, or not above 0 on a logarithmic axis, are left
// out; a chart with nothing to draw says so in its frame.

#include <string>
#include <utility>
#include <vector>

namespace slurox::report {

enum class Scale { Linear, Log };

struct ChartSeries {
  ChartSeries() = default;
  ChartSeries(std::string label_, std::vector<double> x_, std::vector<double> y_,
              std::string colour_ = "#1f77b4", bool line_ = true, bool dashed_ = false,
              bool markers_ = false)
      : label(std::move(label_)),
        x(std::move(x_)),
        y(std::move(y_)),
        colour(std::move(colour_)),
        line(line_),
        dashed(dashed_),
        markers(markers_) {}

  std::string label;  // empty: not in the legend
  std::vector<double> x;
  std::vector<double> y;
  std::string colour = "#1f77b4";  // as "#rrggbb"
  bool line = true;                // a line through the points
  bool dashed = false;
  bool markers = false;  // a dot at every point
  // The points are the corners of one closed area, filled with the colour
  // (a band between two percentiles, the bars of a period's volumes).
  bool filled = false;
};

// A tick of an axis named by a word rather than its value (the input of a
// tornado's bar).
struct NamedTick {
  double at = 0.0;
  std::string name;
};

struct Chart {
  Chart() = default;
  Chart(std::string id_, std::string title_, std::string x_label_, std::string y_label_,
        Scale x_scale_, Scale y_scale_, std::vector<ChartSeries> series_)
      : id(std::move(id_)),
        title(std::move(title_)),
        x_label(std::move(x_label_)),
        y_label(std::move(y_label_)),
        x_scale(x_scale_),
        y_scale(y_scale_),
        series(std::move(series_)) {}

  std::string id;  // unique within the page: the name of its clipping area
  std::string title;
  std::string x_label;
  std::string y_label;
  Scale x_scale = Scale::Linear;
  Scale y_scale = Scale::Linear;
  std::vector<ChartSeries> series;
  // Values every axis takes in besides the points (0 at the base of a
  // profile, say).
  std::vector<double> x_includes;
  std::vector<double> y_includes;
  // When given, the ticks of the y axis, in place of its numbers.
  std::vector<NamedTick> y_named_ticks;
};

// Width and height in SVG units (pixels at 100 %).
std::string svg_chart(const Chart& chart, int width = 640, int height = 400);

// Colours as "#rrggbb": a ramp from early to late for series of outputs
// (index 0 to count - 1 of `count`), and ten that tell other lines apart.
std::string ramp_colour(int index, int count);
std::string palette_colour(int index);

}  // namespace slurox::report

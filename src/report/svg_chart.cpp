/*
 * Turns series of numbers into the text of one standalone SVG picture, and picks the colours for
 * its lines. Points pass through two mappings: first to axis units, which are decades on a
 * logarithmic axis, then to SVG coordinates inside the frame. The spans must therefore be gathered
 * from all series and widened before ticks, grid or lines can be placed. Later elements paint over
 * earlier ones, so the grid comes first, then the frame, the series and the legend. Texts and
 * colours taken from the chart are escaped on their way into the markup.
 */
#include "report/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "report/html_text.h"

namespace slurox::report {
namespace {

// The plot area within the chart: room for the tick labels and axis labels
// on the left and below, for the title above and the legend on the right.
constexpr double kLeft = 72.0;
constexpr double kBottom = 52.0;
constexpr double kTop = 30.0;
// Kept free only when at least one series has a label; otherwise the plot runs to 16 units from
// the right edge.
constexpr double kLegendWidth = 150.0;
// The most ticks an axis labels; a linear axis takes 1, 2 or 5 times a power
// of ten between them, a logarithmic one every k-th decade.
constexpr int kMostTicks = 8;

// Starts inverted, so the first finite value sets both ends and a span nothing was added to is
// recognised as empty. NaN and infinities are ignored, which lets callers add the result of
// placed() unchecked.
struct Span {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();
  void add(double v) {
    if (std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  bool empty() const { return !(low <= high); }
};

// A value as the axis places it: its logarithm on a log axis; NaN for one
// that has no place there.
double placed(double v, Scale scale) {
  if (!std::isfinite(v)) return std::numeric_limits<double>::quiet_NaN();
  if (scale == Scale::Log) {
    // 1000 is placed at 3 and 0.01 at -2; zero and negative values have no logarithm and become
    // NaN, which the callers filter out.
    return v > 0.0 ? std::log10(v) : std::numeric_limits<double>::quiet_NaN();
  }
  return v;
}

// The span of the axis, widened to something an axis can be drawn over: a
// single value gets a span around it.
Span widened(Span s, Scale scale) {
  // On a logarithmic axis these are exponents, so an empty chart there runs from 1 to 10.
  if (s.empty()) return {0.0, 1.0};
  if (s.high - s.low <= 1e-9 * std::max(std::fabs(s.low), std::fabs(s.high))) {
    // The result must have a width above zero, because the coordinate mappings and the tick step
    // divide by it or take its logarithm. A lone 20 gives 19 to 21, a lone 2 gives 1.5 to 2.5, and
    // a lone 100 on a log axis gives exponents 1.5 to 2.5, which still hold the tick at 2.
    const double half = scale == Scale::Log ? 0.5 : std::max(std::fabs(s.low) * 0.05, 0.5);
    return {s.low - half, s.high + half};
  }
  // Widens to whole decades, so the frame begins and ends on a tick: values from 0.02 to 30 give
  // exponents -2 to 2.
  if (scale == Scale::Log) return {std::floor(s.low), std::ceil(s.high)};
  const double margin = 0.04 * (s.high - s.low);
  return {s.low - margin, s.high + margin};
}

// Ticks of a linear axis: multiples of a step of 1, 2 or 5 times a power of ten.
std::vector<double> linear_ticks(const Span& s) {
  // The smallest step that needs no more than kMostTicks intervals. Data from 0 to 10 are widened
  // to -0.4 to 10.4, so raw is 1.35, power is 1 and the step becomes 2, with ticks at 0, 2, 4, 6,
  // 8 and 10.
  const double raw = (s.high - s.low) / kMostTicks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (const double k : {1.0, 2.0, 5.0, 10.0}) {
    step = k * power;
    if (step >= raw) break;
  }
  std::vector<double> ticks;
  // The small allowance at the end keeps a last tick that repeated adding has pushed just above
  // the span.
  for (double t = std::ceil(s.low / step) * step; t <= s.high + 1e-9 * step; t += step) {
    // Rounding can leave a tiny remainder or a negative zero where 0 is meant, which would be
    // printed as such.
    ticks.push_back(std::fabs(t) < 1e-12 * step ? 0.0 : t);
    // Bounds the loop at 17 ticks whatever rounding does to the step.
    if (ticks.size() > 2 * kMostTicks) break;
  }
  return ticks;
}

// Ticks of a log axis, in decades (their exponents).
std::vector<double> log_ticks(const Span& s) {
  const double first = std::ceil(s.low - 1e-9);
  const double last = std::floor(s.high + 1e-9);
  // Exponents 0 to 4 are five decades and each is labelled; 0 to 20 are 21 decades, so every third
  // is, from 0 to 18.
  const int every = std::max(1, static_cast<int>(std::ceil((last - first + 1.0) / kMostTicks)));
  std::vector<double> ticks;
  for (double e = first; e <= last; e += every) ticks.push_back(e);
  return ticks;
}

std::string tick_text(double t, Scale scale) {
  char text[32];
  if (scale == Scale::Log) {
    const double v = std::pow(10.0, t);
    // Here t is an exponent. From 0.001 to 100000 the value is written out; beyond that the short
    // form gives 1e6 where %g would give 1e+06.
    if (t >= -3 && t <= 5) {
      std::snprintf(text, sizeof text, "%g", v);
    } else {
      std::snprintf(text, sizeof text, "1e%d", static_cast<int>(t));
    }
  } else {
    std::snprintf(text, sizeof text, "%g", t);
  }
  return text;
}

std::string px(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// Ten colours that tell lines apart; the ramp for outputs runs from dark
// blue through green to yellow.
constexpr const char* kFixed[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                  "#8c564b", "#e377c2", "#7f7f7f", "#17becf", "#000000"};

}  // namespace

std::string palette_colour(int index) {
  // Colours repeat after ten: index 10 gets the colour of index 0.
  return kFixed[static_cast<std::size_t>(std::abs(index)) % 10];
}

std::string ramp_colour(int index, int count) {
  // A single output takes the dark end, which also avoids dividing by zero. For three outputs,
  // index 1 gives f = 0.5 and so the teal itself, #1e968c.
  const double f = count > 1 ? static_cast<double>(index) / (count - 1) : 0.0;
  // Dark blue (40, 40, 140) to teal (30, 150, 140) to yellow-green (190, 200, 40).
  const auto mix = [f](double a, double b, double c) {
    return f < 0.5 ? a + (b - a) * f * 2.0 : b + (c - b) * (f - 0.5) * 2.0;
  };
  // Exactly '#', six hex digits and the terminator. The digits stay two per channel as long as
  // index lies within 0 to count - 1.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(mix(40, 30, 190)),
                static_cast<int>(mix(40, 150, 200)), static_cast<int>(mix(140, 140, 40)));
  return text;
}

std::string svg_chart(const Chart& chart, int width, int height) {
  Span xs;
  Span ys;
  for (const ChartSeries& s : chart.series) {
    for (std::size_t k = 0; k < s.x.size() && k < s.y.size(); ++k) {
      const double x = placed(s.x[k], chart.x_scale);
      const double y = placed(s.y[k], chart.y_scale);
      // A point counts only if both coordinates have a place, so one that will not be drawn does
      // not stretch the other axis.
      if (std::isfinite(x) && std::isfinite(y)) {
        xs.add(x);
        ys.add(y);
      }
    }
  }
  // Must be taken before the included values are added, since they would make the span look
  // filled. The x span is enough, because points enter both spans together.
  const bool nothing = xs.empty();
  for (double v : chart.x_includes) xs.add(placed(v, chart.x_scale));
  for (double v : chart.y_includes) ys.add(placed(v, chart.y_scale));
  const Span x_span = widened(xs, chart.x_scale);
  const Span y_span = widened(ys, chart.y_scale);
  const bool legend = std::any_of(chart.series.begin(), chart.series.end(),
                                  [](const ChartSeries& s) { return !s.label.empty(); });
  const double right = width - (legend ? kLegendWidth : 16.0);
  const double bottom = height - kBottom;
  const auto to_x = [&](double v) {
    return kLeft + (v - x_span.low) / (x_span.high - x_span.low) * (right - kLeft);
  };
  // SVG counts y downwards, so the low end maps to the bottom: at a height of 400 the span runs
  // from 348 up to 30.
  const auto to_y = [&](double v) {
    return bottom - (v - y_span.low) / (y_span.high - y_span.low) * (bottom - kTop);
  };

  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << ' ' << height << "\" role=\"img\" aria-label=\""
      << html_escape(chart.title) << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  svg << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg << "<text x=\"" << px((kLeft + right) / 2) << "\" y=\"18\" text-anchor=\"middle\" "
      << "font-size=\"14\" font-weight=\"bold\">" << html_escape(chart.title) << "</text>\n";

  // Grid and ticks.
  const std::vector<double> x_ticks =
      chart.x_scale == Scale::Log ? log_ticks(x_span) : linear_ticks(x_span);
  const std::vector<double> y_ticks =
      chart.y_scale == Scale::Log ? log_ticks(y_span) : linear_ticks(y_span);
  for (const double t : x_ticks) {
    const std::string x = px(to_x(t));
    svg << "<line x1=\"" << x << "\" y1=\"" << px(kTop) << "\" x2=\"" << x << "\" y2=\""
        << px(bottom) << "\" stroke=\"#e4e4e4\"/>\n";
    svg << "<text x=\"" << x << "\" y=\"" << px(bottom + 16) << "\" text-anchor=\"middle\">"
        << tick_text(t, chart.x_scale) << "</text>\n";
  }
  std::vector<NamedTick> y_named = chart.y_named_ticks;
  if (y_named.empty()) {
    for (const double t : y_ticks) y_named.push_back({t, tick_text(t, chart.y_scale)});
  } else {
    // Named ticks come in data units and need placing, whereas the numeric ones above are already
    // in axis units.
    for (NamedTick& t : y_named) t.at = placed(t.at, chart.y_scale);
  }
  for (const NamedTick& t : y_named) {
    // A named tick at or below 0 on a logarithmic axis has no place and is skipped.
    if (!std::isfinite(t.at)) continue;
    const std::string y = px(to_y(t.at));
    svg << "<line x1=\"" << px(kLeft) << "\" y1=\"" << y << "\" x2=\"" << px(right) << "\" y2=\""
        << y << "\" stroke=\"#e4e4e4\"/>\n";
    svg << "<text x=\"" << px(kLeft - 6) << "\" y=\"" << px(to_y(t.at) + 4)
        << "\" text-anchor=\"end\">" << html_escape(t.name) << "</text>\n";
  }
  svg << "<rect x=\"" << px(kLeft) << "\" y=\"" << px(kTop) << "\" width=\"" << px(right - kLeft)
      << "\" height=\"" << px(bottom - kTop) << "\" fill=\"none\" stroke=\"#444444\"/>\n";
  svg << "<text x=\"" << px((kLeft + right) / 2) << "\" y=\"" << px(height - 12.0)
      << "\" text-anchor=\"middle\" class=\"axis-label\">" << html_escape(chart.x_label)
      << "</text>\n";
  svg << "<text transform=\"translate(16 " << px((kTop + bottom) / 2)
      << ") rotate(-90)\" text-anchor=\"middle\" class=\"axis-label\">"
      << html_escape(chart.y_label) << "</text>\n";
  if (nothing) {
    svg << "<text x=\"" << px((kLeft + right) / 2) << "\" y=\"" << px((kTop + bottom) / 2)
        << "\" text-anchor=\"middle\" fill=\"#888888\">nothing to draw</text>\n";
  }

  // The series, clipped to the plot area.
  const std::string clip = html_escape(chart.id) + "-area";
  // The spans cover all points, so clipping only trims strokes and markers that overlap the frame.
  svg << "<clipPath id=\"" << clip << "\"><rect x=\"" << px(kLeft) << "\" y=\"" << px(kTop)
      << "\" width=\"" << px(right - kLeft) << "\" height=\"" << px(bottom - kTop)
      << "\"/></clipPath>\n<g clip-path=\"url(#" << clip << ")\">\n";
  for (const ChartSeries& s : chart.series) {
    std::vector<std::pair<double, double>> points;
    for (std::size_t k = 0; k < s.x.size() && k < s.y.size(); ++k) {
      const double x = placed(s.x[k], chart.x_scale);
      const double y = placed(s.y[k], chart.y_scale);
      // A dropped point leaves no gap: the line joins its neighbours directly.
      if (std::isfinite(x) && std::isfinite(y)) points.emplace_back(to_x(x), to_y(y));
    }
    if (points.empty()) continue;
    const std::string colour = html_escape(s.colour);
    // An area takes precedence over a line and needs at least three corners; with two points a
    // filled series falls back to a line if it has one.
    if (s.filled && points.size() > 2) {
      svg << "<polygon fill=\"" << colour << "\" fill-opacity=\"0.8\" stroke=\"" << colour
          << "\" stroke-width=\"0.8\" points=\"";
      for (const auto& [x, y] : points) svg << px(x) << ',' << px(y) << ' ';
      svg << "\"/>\n";
    } else if (s.line && points.size() > 1) {
      svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"1.6\""
          << (s.dashed ? " stroke-dasharray=\"6 4\"" : "") << " points=\"";
      for (const auto& [x, y] : points) svg << px(x) << ',' << px(y) << ' ';
      svg << "\"/>\n";
    }
    // Drawn in addition to the area or line. A series with a single point shows only if it has
    // markers.
    if (s.markers) {
      for (const auto& [x, y] : points) {
        svg << "<circle cx=\"" << px(x) << "\" cy=\"" << px(y) << "\" r=\"3\" fill=\"" << colour
            << "\"/>\n";
      }
    }
  }
  svg << "</g>\n";

  if (legend) {
    double y = kTop + 8.0;
    const double x = right + 10.0;
    for (const ChartSeries& s : chart.series) {
      if (s.label.empty()) continue;
      // Entries that would start below the plot are left out: at a height of 400 they go from 38
      // in steps of 16 up to 348, so 20 fit.
      if (y > bottom) break;
      const std::string colour = html_escape(s.colour);
      if (s.filled) {
        svg << "<rect x=\"" << px(x + 4) << "\" y=\"" << px(y - 5) << "\" width=\"14\" height=\"10\" "
            << "fill=\"" << colour << "\" fill-opacity=\"0.8\"/>\n";
      } else if (s.line) {
        svg << "<line x1=\"" << px(x) << "\" y1=\"" << px(y) << "\" x2=\"" << px(x + 22)
            << "\" y2=\"" << px(y) << "\" stroke=\"" << colour << "\" stroke-width=\"1.6\""
            << (s.dashed ? " stroke-dasharray=\"6 4\"" : "") << "/>\n";
      }
      if (s.markers) {
        svg << "<circle cx=\"" << px(x + 11) << "\" cy=\"" << px(y) << "\" r=\"3\" fill=\""
            << colour << "\"/>\n";
      }
      svg << "<text x=\"" << px(x + 28) << "\" y=\"" << px(y + 4) << "\">" << html_escape(s.label)
          << "</text>\n";
      y += 16.0;
    }
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace slurox::report

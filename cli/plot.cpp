#include "cli/plot.h"

#include <plplot/plstream.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "cli/bounded_file.h"
#include "cli/number_text.h"
#include "report/period_volumes.h"

// Under LeakSanitizer: the font and module loaders below PLplot keep caches
// for the life of the process, which are no leaks of this program. The
// sanitizer's runtime looks the hook up by name, so it must stay visible.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libltdl.so\nleak:libpango\nleak:libcairo.so\n";
}
// Nor does the program say on stderr that it used them: every run draws its
// figures, and its stderr is the user's.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() {
  return "print_suppressions=0";
}

namespace slurox::cli {
namespace {

namespace fs = std::filesystem;

// cmap0 entries: the background, the frame and text, the grid, the steady
// state, the filling schedule, then one colour per series.
constexpr PLINT kBackground = 0;
constexpr PLINT kForeground = 1;
constexpr PLINT kGrid = 2;
constexpr PLINT kSteady = 3;
constexpr PLINT kSchedule = 4;
constexpr PLINT kFirstSeries = 5;

constexpr PLINT kSolidLine = 1;
constexpr PLINT kDashedLine = 3;
constexpr PLFLT kSeriesWidth = 2.0;
constexpr PLFLT kTextScale = 0.85;
// A legend of more entries takes a second column, in smaller text; beyond
// two columns it shows every k-th output and the last.
constexpr std::size_t kLegendRows = 18;
constexpr std::size_t kLegendEntries = 2 * kLegendRows;
// The points of a line and their sample in the legend: a filled circle.
constexpr const char* kPointGlyph = "\u25CF";

// The series colours run through these, earliest output first.
constexpr std::array<std::array<int, 3>, 6> kRamp{{{49, 54, 149},
                                                   {69, 117, 180},
                                                   {90, 174, 97},
                                                   {230, 145, 56},
                                                   {215, 48, 39},
                                                   {120, 0, 30}}};

std::array<int, 3> ramp_colour(std::size_t k, std::size_t n) {
  const double x = n > 1 ? static_cast<double>(k) / static_cast<double>(n - 1) : 0.0;
  const double at = x * static_cast<double>(kRamp.size() - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(at), kRamp.size() - 2);
  const double f = at - static_cast<double>(i);
  std::array<int, 3> c{};
  for (std::size_t j = 0; j < 3; ++j) {
    c[j] = static_cast<int>(std::lround(kRamp[i][j] + f * (kRamp[i + 1][j] - kRamp[i][j])));
  }
  return c;
}

// PLplot's error handlers are process-wide; the lock makes them, and the
// library's other global state, one figure's at a time.
std::mutex& drawing_lock() {
  static std::mutex lock;
  return lock;
}
std::string& reported_error() {
  static std::string message;
  return message;
}
void on_plplot_error(const char* message) {
  if (reported_error().empty()) reported_error() = message;
}
// A fatal error of PLplot ends the process after this handler; its value is
// the exit status.
int on_plplot_exit(const char* message) {
  std::cerr << "slurox: the plotting library failed: " << message << "\n";
  std::cerr.flush();
  return 1;
}

bool device_available(const char* device) {
  std::array<const char*, 128> menu{};
  std::array<const char*, 128> names{};
  const char** m = menu.data();
  const char** d = names.data();
  int count = static_cast<int>(names.size());
  plgDevs(&m, &d, &count);
  for (int i = 0; i < count; ++i) {
    if (std::string_view(names[static_cast<std::size_t>(i)]) == device) return true;
  }
  return false;
}

// The exact output time: a legend that rounds 2007.5 to 2008 names a time
// the run never listed.
std::string time_label(double t) { return "t = " + number_text(t); }

struct Range {
  double low = std::numeric_limits<double>::infinity();
  double high = -std::numeric_limits<double>::infinity();

  void add(double v) {
    if (std::isfinite(v)) {
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
  bool empty() const { return low > high; }
  // With a margin on both sides. Values closer together than the axis's
  // labels can tell apart (a single value, heights that differ by rounding)
  // are drawn as one value, with a span around it: PLplot steps its ticks
  // across the axis by adding their spacing to the value at its start, and
  // over a range at the resolution of its values that sum never moves and
  // the axis never ends.
  std::pair<double, double> padded(double fraction) const {
    // Halves: the span of values of opposite signs near the largest double
    // is no double. Nor may the axis's ends be near it: PLplot takes their
    // difference.
    const double middle = low / 2.0 + high / 2.0;
    const double half = high / 2.0 - low / 2.0;
    const double size = std::max(std::fabs(low), std::fabs(high));
    const double reach = half >= 0.5 * kLeastRelativeSpan * size
                             ? half * (1.0 + 2.0 * fraction)
                             : fraction * std::max(size, 1.0);
    constexpr double kLargest = std::numeric_limits<double>::max() / 4.0;
    return {std::max(middle - reach, -kLargest), std::min(middle + reach, kLargest)};
  }

 private:
  // Labels of six digits tell apart values a few hundred-thousandths of
  // their size apart: a narrower range is drawn as one value.
  static constexpr double kLeastRelativeSpan = 1e-4;
};

struct Series {
  std::vector<PLFLT> x, y;
  std::string label;
  PLINT colour = kForeground;
  PLINT style = kSolidLine;
  bool line = true;     // a line through the points
  bool points = false;  // a circle at every point
  bool filled = false;  // the polygon of the points, filled in its colour
  bool in_legend = true;
  bool right_axis = false;  // on the frame's right axis
};

// Leaves out of the legend all but every k-th of the time series (the first
// and the last kept) when there are more than the legend holds.
void thin_legend(std::vector<Series>& series, std::size_t time_series) {
  if (series.size() <= kLegendEntries || time_series < 2) return;
  const std::size_t room = kLegendEntries - (series.size() - time_series) - 1;
  const std::size_t step = (time_series - 2) / room + 1;
  for (std::size_t k = 0; k < time_series; ++k) {
    series[k].in_legend = k % step == 0 || k == time_series - 1;
  }
}

std::size_t legend_columns(const std::vector<Series>& series) {
  const auto shown = static_cast<std::size_t>(
      std::count_if(series.begin(), series.end(), [](const Series& s) { return s.in_legend; }));
  return shown > kLegendRows ? 2 : 1;
}

const char* device_of(ImageFormat format) {
  return format == ImageFormat::Svg ? "svg" : "pngcairo";
}

// Under the drawing lock.
void require_device(ImageFormat format) {
  const char* device = device_of(format);
  plsexit(on_plplot_exit);  // also for a library that finds no device at all
  if (!device_available(device)) {
    throw PlotError(std::string("PLplot has no \"") + device + "\" device on this machine" +
                    (format == ImageFormat::Png ? " (install plplot-driver-cairo)" : ""));
  }
}

// The labels a log time axis has room for, one per decade.
constexpr double kMostDecadeLabels = 12.0;

// The decades between the labels of a log axis over `decades`: 1, 2 or 5
// times a power of ten, giving at most kMostDecadeLabels labels.
double decade_step(double decades) {
  for (double power = 1.0;; power *= 10.0) {
    for (const double step : {power, 2.0 * power, 5.0 * power}) {
      if (decades / step <= kMostDecadeLabels) return step;
    }
  }
}

// The label of the power of ten `exponent` (PLplot's escapes raise the
// exponent), for the axis below.
void decade_label(PLINT /*axis*/, PLFLT exponent, char* label, PLINT length, PLPointer /*data*/) {
  std::snprintf(label, static_cast<std::size_t>(length), "10#u%.0f#d", exponent);
}

// One output file drawn by one PLplot stream, under the drawing lock, into
// a stream PLplot closes when the Figure ends.
class Figure {
 public:
  Figure(std::FILE* output, ImageFormat format, std::size_t series_colours) {
    reported_error().clear();
    plsabort(on_plplot_error);

    stream_.sdev(device_of(format));
    stream_.sfile(output);
    stream_.spage(0.0, 0.0, kPngWidth, kPngHeight, 0, 0);
    stream_.scmap0n(static_cast<PLINT>(kFirstSeries + std::max<std::size_t>(series_colours, 1)));
    stream_.scol0(kBackground, 255, 255, 255);
    stream_.scol0(kForeground, 0, 0, 0);
    stream_.scol0(kGrid, 215, 215, 215);
    stream_.scol0(kSteady, 0, 0, 0);
    stream_.scol0(kSchedule, 120, 120, 120);
    for (std::size_t k = 0; k < series_colours; ++k) {
      const auto c = ramp_colour(k, series_colours);
      stream_.scol0(kFirstSeries + static_cast<PLINT>(k), c[0], c[1], c[2]);
    }
    stream_.init();
    // Labels of up to six digits as they are: small depths and heights
    // would otherwise be scaled by a factor written above the frame, out of
    // the page.
    stream_.syax(6, 0);
    stream_.adv(0);
    stream_.schr(0.0, kTextScale);
  }

  // The frame, with a grid and the axis labels. log_x: x holds log10 values.
  void frame(std::pair<double, double> x, std::pair<double, double> y, bool log_x,
             const char* x_label, const char* y_label, const char* title,
             std::size_t legend_columns, bool right_axis = false) {
    // A right axis takes room for its labels between the frame and the legend.
    stream_.vpor(0.11, right_axis ? 0.6 : legend_columns > 1 ? 0.64 : 0.74, 0.11, 0.92);
    stream_.wind(x.first, x.second, y.first, y.second);
    // PLplot labels a log axis at every decade, with ticks between them;
    // over more decades than there is room for, the axis is labelled here,
    // at every k-th decade.
    const bool some_decades = log_x && x.second - x.first > kMostDecadeLabels;
    const double x_tick = some_decades ? decade_step(x.second - x.first) : 0.0;
    if (some_decades) stream_.slabelfunc(decade_label, nullptr);
    stream_.col0(kGrid);
    stream_.width(1.0);
    stream_.box(log_x && !some_decades ? "gl" : "g", x_tick, 0, "g", 0.0, 0);
    stream_.col0(kForeground);
    stream_.box(!log_x ? "bcnst" : some_decades ? "bcnto" : "bcnstl", x_tick, 0, "bcnstv", 0.0, 0);
    if (some_decades) stream_.slabelfunc(nullptr, nullptr);
    stream_.lab(x_label, "", title);
    // Further out than the library puts it: clear of labels of six digits.
    stream_.mtex("l", 6.2, 0.5, 0.5, y_label);
  }

  void draw(const Series& s) {
    if (s.x.empty()) return;
    stream_.col0(s.colour);
    stream_.lsty(s.style);
    stream_.width(kSeriesWidth);
    if (s.filled) stream_.fill(static_cast<PLINT>(s.x.size()), s.x.data(), s.y.data());
    if (s.line) stream_.line(static_cast<PLINT>(s.x.size()), s.x.data(), s.y.data());
    if (s.points) {
      stream_.lsty(kSolidLine);
      stream_.schr(0.0, 0.45);
      stream_.string(static_cast<PLINT>(s.x.size()), s.x.data(), s.y.data(), kPointGlyph);
      stream_.schr(0.0, kTextScale);
    }
    stream_.lsty(kSolidLine);
    stream_.width(1.0);
  }

  // A second y axis on the right, over the same x: the series drawn after it
  // take its scale.
  void right_axis(std::pair<double, double> x, std::pair<double, double> y, const char* label) {
    stream_.wind(x.first, x.second, y.first, y.second);
    stream_.col0(kForeground);
    stream_.box("", 0.0, 0, "cmstv", 0.0, 0);
    stream_.mtex("r", 6.2, 0.5, 0.5, label);
  }

  // The legend, outside the frame on the right (further out past the labels
  // of a right axis).
  void legend(const std::vector<Series>& all, bool past_right_axis = false) {
    std::vector<const Series*> series;
    for (const Series& s : all) {
      if (s.in_legend) series.push_back(&s);
    }
    const auto n = static_cast<PLINT>(series.size());
    if (n == 0) return;
    const auto columns = static_cast<PLINT>(legend_columns(all));
    const PLINT rows = (n + columns - 1) / columns;
    const PLFLT text_scale = columns == 1 ? 0.8 : 0.65;
    std::vector<PLINT> options, colours, styles, symbol_numbers;
    std::vector<PLFLT> widths, symbol_scales;
    std::vector<const char*> texts, symbols;
    for (const Series* entry : series) {
      const Series& s = *entry;
      options.push_back((s.line ? PL_LEGEND_LINE : 0) | (s.points ? PL_LEGEND_SYMBOL : 0));
      colours.push_back(s.colour);
      styles.push_back(s.style);
      widths.push_back(kSeriesWidth);
      symbol_numbers.push_back(s.points ? 1 : 0);
      symbol_scales.push_back(0.55);
      texts.push_back(s.label.c_str());
      symbols.push_back(kPointGlyph);
    }
    const std::vector<PLINT> text_colours(series.size(), kForeground);
    PLFLT width = 0.0;
    PLFLT height = 0.0;
    stream_.legend(&width, &height, PL_LEGEND_BACKGROUND | PL_LEGEND_BOUNDING_BOX,
                   PL_POSITION_OUTSIDE | PL_POSITION_RIGHT, past_right_axis ? 0.22 : 0.02,
                   0.0, 0.05, kBackground,
                   kForeground, kSolidLine, rows, columns, n, options.data(), 0.8, text_scale, 2.0, 0.0, text_colours.data(), texts.data(), nullptr, nullptr, nullptr,
                   nullptr, colours.data(), styles.data(), widths.data(), colours.data(),
                   symbol_scales.data(), symbol_numbers.data(), symbols.data());
  }

  // Ends the page and the stream's file; an error PLplot reported becomes a
  // PlotError.
  void finish(const fs::path& file) {
    stream_.eop();
    plsabort(nullptr);
    if (!reported_error().empty()) {
      throw PlotError("PLplot could not draw " + file.string() + ": " + reported_error());
    }
  }

 private:
  plstream stream_;
};

// A figure of more outputs than this draws every k-th of them and the last
// (no eye follows more lines on one page), each through at most
// kMostLinePoints of its points.
constexpr std::size_t kMostLines = 200;

// One line per output, elevation against the value `of` gives for each
// listed node, coloured as the profiles are; outputs without such values
// are left out.
template <class Values>
std::vector<Series> output_series(const FigureData& run, Values of) {
  std::vector<Series> series;
  const std::size_t count = run.outputs.size();
  const std::size_t every = count > kMostLines ? (count - 2) / (kMostLines - 1) + 1 : 1;
  for (std::size_t k = 0; k < count; ++k) {
    if (k % every != 0 && k + 1 != count) continue;
    const FigureProfile& p = run.outputs[k];
    const std::vector<double>& x = of(p);
    Series s;
    s.label = time_label(p.time);
    s.colour = kFirstSeries + static_cast<PLINT>(k);
    for (std::size_t r = 0; r < x.size() && r < p.elevation.size(); ++r) {
      if (std::isfinite(x[r]) && std::isfinite(p.elevation[r])) {
        s.x.push_back(x[r]);
        s.y.push_back(p.elevation[r]);
      }
    }
    if (!s.x.empty()) series.push_back(std::move(s));
  }
  return series;
}

std::vector<Series> profile_series(const FigureData& run) {
  std::vector<Series> series =
      output_series(run, [](const FigureProfile& p) -> const std::vector<double>& {
        return p.void_ratio;
      });
  const std::size_t time_series = series.size();
  if (!run.steady_state.empty()) {
    Series s;
    s.label = "steady state";
    s.colour = kSteady;
    s.style = kDashedLine;
    for (const ProfilePoint& p : run.steady_state) {
      if (std::isfinite(p.void_ratio) && std::isfinite(p.elevation)) {
        s.x.push_back(p.void_ratio);
        s.y.push_back(p.elevation);
      }
    }
    series.push_back(std::move(s));
  }
  thin_legend(series, time_series);
  return series;
}

std::vector<Series> excess_series(const FigureData& run) {
  std::vector<Series> series =
      output_series(run, [](const FigureProfile& p) -> const std::vector<double>& {
        return p.excess_pore_pressure;
      });
  thin_legend(series, series.size());
  return series;
}

std::optional<double> steady_height(const FigureData& run) {
  if (run.steady_state.empty() || !std::isfinite(run.steady_state.front().elevation)) {
    return std::nullopt;
  }
  return run.steady_state.front().elevation;  // the top node comes first
}

// A point has a place on a log time axis after time 0; on a linear one at
// any finite time.
bool on_axis(const TimePoint& p, bool log) {
  return (p.time > 0.0 || !log) && std::isfinite(p.time) && std::isfinite(p.value);
}

bool any_on_axis(const std::vector<TimePoint>& points, bool log) {
  return std::any_of(points.begin(), points.end(),
                     [log](const TimePoint& p) { return on_axis(p, log); });
}

double axis_time(double t, bool log) { return log ? std::log10(t) : t; }

// A curve of more points than this is drawn through a sample of them.
constexpr std::size_t kMostCurvePoints = 4000;
// Whatever the sample kept (a curve that turns back and forth at every
// step keeps them all), no line of a figure is drawn through more points
// than this: every k-th of them and the last.
constexpr std::size_t kMostLinePoints = 2 * kMostCurvePoints;
// The sample keeps a point where the curve has moved by this part of the
// axis (across or up) since the last point kept, and the last point.
constexpr double kSampleStep = 1.0 / 2000.0;

// The points of `points` after time 0 on a log time axis, every one of them
// or, for a long run, those that show its course.
Series time_series(const std::vector<TimePoint>& points, bool log) {
  Series s;
  Range x;
  Range y;
  std::size_t count = 0;
  for (const TimePoint& p : points) {
    if (!on_axis(p, log)) continue;
    x.add(axis_time(p.time, log));
    y.add(p.value);
    ++count;
  }
  const bool sampled = count > kMostCurvePoints;
  const double dx = (x.high - x.low) * kSampleStep;
  const double dy = (y.high - y.low) * kSampleStep;
  std::size_t seen = 0;
  for (const TimePoint& p : points) {
    if (!on_axis(p, log)) continue;
    ++seen;
    const double at = axis_time(p.time, log);
    const bool moved = s.x.empty() || std::fabs(at - s.x.back()) > dx ||
                       std::fabs(p.value - s.y.back()) > dy;
    if (!sampled || moved || seen == count) {
      s.x.push_back(at);
      s.y.push_back(p.value);
    }
  }
  return s;
}

// Points of a line sampled on a log time axis: a straight piece in time is
// a curve there.
constexpr double kSamplesPerDecade = 24.0;

// The placed height of the schedule on the log time axis between the times
// 10^x_range: the corners in the range, linear pieces between them sampled
// along the axis, the height after the last corner held to the right edge.
// Heights are those placed on top of `base`, the starting column's top.
Series schedule_series(const std::vector<PlacedHeight>& corners, double base,
                       std::pair<double, double> x_range, bool log) {
  Series s;
  s.label = "placed height";
  s.colour = kSchedule;
  if (corners.empty()) return s;
  const double left = log ? std::pow(10.0, x_range.first) : x_range.first;
  const double right = log ? std::pow(10.0, x_range.second) : x_range.second;
  const auto add = [&s, base, log](double t, double placed) {
    s.x.push_back(axis_time(t, log));
    s.y.push_back(base + placed);
  };
  std::vector<PlacedHeight> path = corners;
  if (path.back().time < right) path.push_back({right, path.back().height});
  for (std::size_t k = 0; k + 1 < path.size(); ++k) {
    const PlacedHeight& a = path[k];
    const PlacedHeight& b = path[k + 1];
    if (!(b.time > left) || !(a.time < right)) {
      continue;  // outside the axis (a layer at its edge included)
    }
    if (a.time == b.time) {  // a layer placed at once: a step up
      add(a.time, a.height);
      add(b.time, b.height);
      continue;
    }
    const double from = std::max(a.time, left);
    const double to = std::min(b.time, right);
    // A straight piece on a linear axis needs its two ends only.
    const double decades = log ? std::log10(to) - std::log10(from) : 0.0;
    const auto pieces = static_cast<int>(std::max(1.0, std::ceil(decades * kSamplesPerDecade)));
    for (int i = 0; i <= pieces; ++i) {
      const double t = i == pieces ? to
                       : i == 0    ? from
                                   : std::pow(10.0, std::log10(from) + decades * i / pieces);
      add(t, a.height + (b.height - a.height) * ((t - a.time) / (b.time - a.time)));
    }
  }
  return s;
}

std::string time_axis_label(const Units& units, bool log) {
  return "time (" + unit_of(units, Quantity::Time) + (log ? ", log scale)" : ")");
}

// Whole decades around the times, so that the axis has at least two
// labelled ticks, with a small margin.
std::pair<double, double> log_time_axis(const Range& x);

// The time axis: whole decades on a log one, a small margin on a linear one.
std::pair<double, double> time_axis(const Range& x, bool log) {
  return log ? log_time_axis(x) : x.padded(0.03);
}

std::pair<double, double> log_time_axis(const Range& x) {
  const double first = std::floor(x.low);
  const double last = std::max(std::ceil(x.high), first + 1.0);
  const double margin = 0.03 * (last - first);
  return {first - margin, last + margin};
}

// PLplot does not say when its file could not take what it wrote (a full
// disk, a limit on the size of a file): a figure is whole when its file ends
// as its format ends, the closing tag of an SVG or the end chunk of a PNG.
void check_written(const fs::path& file, ImageFormat format) {
  static constexpr std::string_view kSvgEnd = "</svg>\n";
  static constexpr std::string_view kPngEnd{"\0\0\0\0IEND\xae\x42\x60\x82", 12};
  const std::string_view end = format == ImageFormat::Svg ? kSvgEnd : kPngEnd;
  std::error_code error;
  const std::uintmax_t size = fs::file_size(file, error);
  if (error || size == 0) throw PlotError("PLplot wrote nothing to " + file.string());
  std::string tail(std::min<std::uintmax_t>(size, end.size()), '\0');
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(size - tail.size()));
  in.read(tail.data(), static_cast<std::streamsize>(tail.size()));
  if (!in || tail != end) throw PlotError("cannot write all of " + file.string());
}

// s through every k-th of its points and its last, at most kMostLinePoints.
Series thinned(const Series& s) {
  const std::size_t count = s.x.size();
  if (count <= kMostLinePoints || s.filled) return s;
  const std::size_t every = (count - 2) / (kMostLinePoints - 1) + 1;
  Series kept = s;
  kept.x.clear();
  kept.y.clear();
  for (std::size_t k = 0; k < count; ++k) {
    if (k % every == 0 || k + 1 == count) {
      kept.x.push_back(s.x[k]);
      kept.y.push_back(s.y[k]);
    }
  }
  return kept;
}

// Widens x and y to take in every point of s.
void add_points(const Series& s, Range& x, Range& y) {
  for (double v : s.x) x.add(v);
  for (double v : s.y) y.add(v);
}

// The frame of a figure: the ranges of its axes, its labels and title.
struct Frame {
  std::pair<double, double> x, y;
  bool log_x;
  std::string x_label;
  std::string y_label;
  const char* title;
  std::size_t legend_columns;
  // A second y axis on the right, for the series marked right_axis.
  std::optional<std::pair<double, double>> y_right = std::nullopt;
  std::string y_right_label = {};
};

// No figure of a run comes near this size (the largest, of the most lines
// and points drawn, take a few megabytes); a file that would grow past it is
// not written on.
constexpr std::uintmax_t kMostFigureBytes = std::uintmax_t{64} << 20;

// Draws the series in the frame, with their legend, into a file of its own
// (series_colours as a Figure takes them), and checks it was written whole.
void draw_figure(const fs::path& file, ImageFormat format, std::size_t series_colours,
                 const Frame& frame, const std::vector<Series>& series) {
  const std::lock_guard<std::mutex> lock(drawing_lock());
  require_device(format);
  // Opened here and not by PLplot, which asks on the terminal for another
  // name when it cannot open its file.
  BoundedFile output(file, kMostFigureBytes);
  if (output.stream() == nullptr) throw PlotError("cannot write " + file.string());
  {
    Figure figure(output.stream(), format, series_colours);
    figure.frame(frame.x, frame.y, frame.log_x, frame.x_label.c_str(), frame.y_label.c_str(),
                 frame.title, frame.legend_columns, frame.y_right.has_value());
    for (const Series& s : series) {
      if (!s.right_axis) figure.draw(thinned(s));
    }
    if (frame.y_right) {
      figure.right_axis(frame.x, *frame.y_right, frame.y_right_label.c_str());
      for (const Series& s : series) {
        if (s.right_axis) figure.draw(thinned(s));
      }
    }
    figure.legend(series, frame.y_right.has_value());
    figure.finish(file);
  }  // the stream closes its file here
  if (output.overflowed()) {
    std::error_code ignored;
    fs::remove(file, ignored);
    throw PlotError(file.string() + " would take more than " +
                    std::to_string(kMostFigureBytes >> 20) + " MB: no figure is that large");
  }
  check_written(file, format);
}

}  // namespace

bool has_profile_points(const FigureData& run) { return !profile_series(run).empty(); }

bool has_height_points(const FigureData& run) {
  return any_on_axis(run.output_heights, run.log_time) || any_on_axis(run.settlement, run.log_time);
}

bool has_excess_points(const FigureData& run) { return !excess_series(run).empty(); }

bool has_crust_points(const FigureData& run) {
  if (!run.desiccation) return false;
  return any_on_axis(run.crack_depth, run.log_time) ||
         any_on_axis(run.crust_thickness, run.log_time);
}

void draw_profiles(const FigureData& run, const fs::path& file, ImageFormat format) {
  const std::vector<Series> series = profile_series(run);
  Range x;
  Range y;
  for (const Series& s : series) add_points(s, x, y);
  if (x.empty()) throw PlotError("the run has no listed void ratio to draw");
  y.add(0.0);  // the base
  draw_figure(file, format, run.outputs.size(),
              {x.padded(0.05), y.padded(0.03), false,
               with_unit("void ratio e", run.units, Quantity::Dimensionless),
               with_unit("elevation", run.units, Quantity::Length), "Void-ratio profiles",
               legend_columns(series)},
              series);
}

void draw_excess_pressure(const FigureData& run, const fs::path& file, ImageFormat format) {
  const std::vector<Series> series = excess_series(run);
  Range x;
  Range y;
  for (const Series& s : series) add_points(s, x, y);
  if (x.empty()) throw PlotError("the run has no excess pore pressure to draw");
  x.add(0.0);  // no excess: the hydrostatic state
  y.add(0.0);  // the base
  draw_figure(file, format, run.outputs.size(),
              {x.padded(0.05), y.padded(0.03), false,
               with_unit("excess pore pressure", run.units, Quantity::Stress),
               with_unit("elevation", run.units, Quantity::Length), "Excess pore pressure",
               legend_columns(series)},
              series);
}

void draw_height(const FigureData& run, const fs::path& file, ImageFormat format) {
  // The top after every step when the run gives it; otherwise a line joining
  // the outputs, each marked.
  const bool log = run.log_time;
  const bool every_step = any_on_axis(run.settlement, log);
  Series height = time_series(every_step ? run.settlement : run.output_heights, log);
  height.label = "surface height";
  height.colour = kFirstSeries;
  height.points = !every_step;
  Range x;
  Range y;
  add_points(height, x, y);
  if (x.empty()) throw PlotError("the run has no output after time 0 to draw on a log time axis");

  std::vector<Series> series{height};
  if (every_step) {
    Series outputs = time_series(run.output_heights, log);
    outputs.label = "output times";
    outputs.colour = kFirstSeries;
    outputs.line = false;
    outputs.points = true;
    add_points(outputs, x, y);
    if (!outputs.x.empty()) series.push_back(std::move(outputs));
  }
  const auto steady = steady_height(run);
  const std::pair<double, double> x_range = time_axis(x, log);
  if (!run.schedule.empty() && !run.output_heights.empty()) {
    // On the top of the starting column: the first output is the start.
    Series placed =
        schedule_series(run.schedule, run.output_heights.front().value, x_range, log);
    for (double v : placed.y) y.add(v);
    if (!placed.x.empty()) series.push_back(std::move(placed));
  }
  if (steady) {
    y.add(*steady);
    Series line;
    line.label = "steady state";
    line.colour = kSteady;
    line.style = kDashedLine;
    line.x = {x_range.first, x_range.second};
    line.y = {*steady, *steady};
    series.push_back(line);
  }
  draw_figure(file, format, 1,
              {x_range, y.padded(0.06), log, time_axis_label(run.units, log),
               with_unit("height", run.units, Quantity::Length), "Surface height", 1},
              series);
}

void draw_crust(const FigureData& run, const fs::path& file, ImageFormat format) {
  Series crust = time_series(run.crust_thickness, run.log_time);
  crust.label = "crust thickness";
  crust.colour = kFirstSeries;
  crust.points = true;
  Series crack = time_series(run.crack_depth, run.log_time);
  crack.label = "crack depth";
  crack.colour = kFirstSeries + 1;
  crack.points = true;
  Range x;
  Range y;
  add_points(crust, x, y);
  add_points(crack, x, y);
  if (x.empty()) throw PlotError("the run has no crust record after time 0 to draw");
  y.add(0.0);  // the top
  draw_figure(file, format, 2,
              {time_axis(x, run.log_time), y.padded(0.06), run.log_time,
               time_axis_label(run.units, run.log_time),
               with_unit("depth below the top", run.units, Quantity::Length), "Drying crust", 1},
              {crust, crack});
}

bool has_pond_periods(const FigureData& run) { return !run.periods.empty(); }

namespace {

// A pond's value at the end of each period.
Series period_series(const FigureData& run, double (*of)(const PeriodRow&)) {
  Series s;
  for (const PeriodRow& p : run.periods) {
    s.x.push_back(p.time);
    s.y.push_back(of(p));
  }
  return s;
}

void require_periods(const FigureData& run) {
  if (run.periods.empty()) throw PlotError("the run has no pond periods to draw");
}

}  // namespace

void draw_pond_levels(const FigureData& run, const fs::path& file, ImageFormat format) {
  require_periods(run);
  Series surface = period_series(run, [](const PeriodRow& p) { return p.surface; });
  surface.label = "surface";
  surface.colour = kFirstSeries;
  Series supernatant =
      period_series(run, [](const PeriodRow& p) { return p.surface + p.supernatant_depth; });
  supernatant.label = "supernatant";
  supernatant.colour = kFirstSeries + 1;
  supernatant.style = kDashedLine;
  Series mass = period_series(run, [](const PeriodRow& p) { return p.dry_mass; });
  mass.label = "dry mass (right)";
  mass.colour = kFirstSeries + 2;
  mass.right_axis = true;
  Range x, y, y_mass;
  add_points(surface, x, y);
  add_points(supernatant, x, y);
  for (double v : mass.y) y_mass.add(v);
  x.add(run.periods_start);
  y_mass.add(0.0);
  Frame frame{x.padded(0.02), y.padded(0.06), false, with_unit("time", run.units, Quantity::Time),
              with_unit("elevation", run.units, Quantity::Length), "Pond surface and supernatant",
              1};
  frame.y_right = y_mass.padded(0.06);
  frame.y_right_label = with_unit("dry mass stored", run.units, Quantity::Mass);
  draw_figure(file, format, 3, frame, {surface, supernatant, mass});
}

void draw_pond_density(const FigureData& run, const fs::path& file, ImageFormat format) {
  require_periods(run);
  Series density = period_series(run, [](const PeriodRow& p) { return p.dry_density; });
  density.label = "average dry density";
  density.colour = kFirstSeries;
  density.points = true;
  Range x, y;
  add_points(density, x, y);
  x.add(run.periods_start);
  draw_figure(file, format, 1,
              {x.padded(0.02), y.padded(0.06), false, with_unit("time", run.units, Quantity::Time),
               with_unit("average dry density", run.units, Quantity::Density),
               "Average dry density of the deposit", 1},
              {density});
}

void draw_pond_volumes(const FigureData& run, const fs::path& file, ImageFormat format) {
  require_periods(run);
  std::vector<Series> series;
  Range x, y;
  y.add(0.0);
  PLINT colour = kFirstSeries;
  for (const report::StackedArea& area : report::stacked_period_volumes(run.periods,
                                                                        run.periods_start)) {
    Series s;
    if (!area.empty) {
      s.x = area.time;
      s.y = area.volume;
    }
    s.filled = true;  // outlined too: the legend shows the outline's colour
    s.colour = colour++;
    s.label = area.name + (area.taken_away ? " (out)" : " (in)");
    add_points(s, x, y);
    series.push_back(std::move(s));
  }
  draw_figure(file, format, series.size(),
              {x.padded(0.02), y.padded(0.06), false, with_unit("time", run.units, Quantity::Time),
               with_unit("volume of the period", run.units, Quantity::Volume),
               "Pond volumes of each period", 1},
              series);
}

FigureFiles figure_files(const fs::path& name) {
  std::error_code error;
  const bool folder = fs::is_directory(name, error);
  const auto file = [&name, folder](const char* figure) {
    if (folder) return name / figure;
    fs::path prefixed = name;
    prefixed += std::string("-") + figure;
    return prefixed;
  };
  return {file("profiles.svg"),        file("profiles.png"),        file("height.svg"),
          file("height.png"),          file("excess-pressure.svg"), file("excess-pressure.png"),
          file("crust.svg"),           file("crust.png"),           file("pond-levels.svg"),
          file("pond-levels.png"),     file("pond-density.svg"),    file("pond-density.png"),
          file("pond-volumes.svg"),    file("pond-volumes.png")};
}

namespace {

using DrawFigure = void (*)(const FigureData&, const fs::path&, ImageFormat);

struct PlannedFigure {
  DrawFigure draw;
  fs::path file;
  ImageFormat format;
};

// The files draw_figures writes, in the order it writes them: each figure
// that has something to draw, as SVG and, when asked for, as PNG.
std::vector<PlannedFigure> planned_figures(const FigureData& run, const FigureFiles& files,
                                           FigureFormats formats) {
  std::vector<PlannedFigure> planned;
  const auto add = [&](DrawFigure draw, const fs::path& svg, const fs::path& png) {
    planned.push_back({draw, svg, ImageFormat::Svg});
    if (formats == FigureFormats::SvgAndPng) planned.push_back({draw, png, ImageFormat::Png});
  };
  if (has_profile_points(run)) add(draw_profiles, files.profiles_svg, files.profiles_png);
  if (has_height_points(run)) add(draw_height, files.height_svg, files.height_png);
  if (has_excess_points(run)) {
    add(draw_excess_pressure, files.excess_pressure_svg, files.excess_pressure_png);
  }
  if (has_crust_points(run)) add(draw_crust, files.crust_svg, files.crust_png);
  if (has_pond_periods(run)) {
    add(draw_pond_levels, files.pond_levels_svg, files.pond_levels_png);
    add(draw_pond_density, files.pond_density_svg, files.pond_density_png);
    add(draw_pond_volumes, files.pond_volumes_svg, files.pond_volumes_png);
  }
  return planned;
}

}  // namespace

std::vector<fs::path> figures_to_draw(const FigureData& run, const FigureFiles& files,
                                      FigureFormats formats) {
  std::vector<fs::path> paths;
  for (const PlannedFigure& figure : planned_figures(run, files, formats)) {
    paths.push_back(figure.file);
  }
  return paths;
}

std::vector<fs::path> draw_figures(const FigureData& run, const FigureFiles& files,
                                   FigureFormats formats) {
  std::vector<fs::path> written;
  for (const PlannedFigure& figure : planned_figures(run, files, formats)) {
    figure.draw(run, figure.file, figure.format);
    written.push_back(figure.file);
  }
  return written;
}

namespace {

// The bands of series at the times at which every percentile is defined.
std::vector<const Band*> complete_bands(const std::vector<Band>& bands, std::string_view series) {
  std::vector<const Band*> rows;
  for (const Band& band : bands) {
    if (band.series != series || band.values.empty()) continue;
    if (std::all_of(band.values.begin(), band.values.end(),
                    [](double v) { return std::isfinite(v); })) {
      rows.push_back(&band);
    }
  }
  return rows;
}

std::vector<const Sensitivity*> final_height_bars(const std::vector<Sensitivity>& sensitivities) {
  std::vector<const Sensitivity*> bars;
  for (const Sensitivity& s : sensitivities) {
    if (s.output == "final_height" && std::isfinite(s.regression)) bars.push_back(&s);
  }
  return bars;
}

}  // namespace

bool has_fan_chart(const std::vector<Band>& bands, std::string_view series) {
  return complete_bands(bands, series).size() >= 2;
}

bool has_tornado(const std::vector<Sensitivity>& sensitivities) {
  return !final_height_bars(sensitivities).empty();
}

void draw_fan_chart(const std::vector<Band>& bands, std::string_view series,
                    const fs::path& file, ImageFormat format) {
  const std::vector<const Band*> rows = complete_bands(bands, series);
  if (rows.size() < 2) throw PlotError("no band of " + std::string(series) + " to draw");
  const std::size_t count = rows.front()->values.size();
  const std::size_t pairs = count / 2;
  std::vector<Series> drawn;
  Range x, y;
  // The outer band first, each inner one over it, darker.
  for (std::size_t k = 0; k < pairs; ++k) {
    Series band;
    for (const Band* row : rows) {
      band.x.push_back(row->time);
      band.y.push_back(row->values[k]);
    }
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
      band.x.push_back((*row)->time);
      band.y.push_back((*row)->values[count - 1 - k]);
    }
    band.filled = true;
    band.colour = kFirstSeries + static_cast<PLINT>(k);
    band.label = "band " + std::to_string(k + 1) + " (outer first)";
    add_points(band, x, y);
    drawn.push_back(std::move(band));
  }
  if (count % 2 == 1) {
    Series middle;
    for (const Band* row : rows) {
      middle.x.push_back(row->time);
      middle.y.push_back(row->values[pairs]);
    }
    middle.colour = kSteady;
    middle.label = "median";
    add_points(middle, x, y);
    drawn.push_back(std::move(middle));
  }
  const std::string y_label(series);
  const std::string title = "the ensemble's " + y_label + " (percentile bands)";
  draw_figure(file, format, std::max<std::size_t>(pairs, 1),
              Frame{x.padded(0.02), y.padded(0.05), false, "time", y_label.c_str(), title.c_str(),
                    legend_columns(drawn)},
              drawn);
}

void draw_tornado(const std::vector<Sensitivity>& sensitivities, const fs::path& file,
                  ImageFormat format) {
  std::vector<const Sensitivity*> bars = final_height_bars(sensitivities);
  if (bars.empty()) throw PlotError("no sensitivity of the final height to draw");
  // The largest on top.
  std::sort(bars.begin(), bars.end(), [](const Sensitivity* a, const Sensitivity* b) {
    return std::abs(a->regression) < std::abs(b->regression);
  });
  double widest = 0.0;
  std::vector<Series> drawn;
  for (std::size_t k = 0; k < bars.size(); ++k) {
    const double r = bars[k]->regression;
    const double middle = static_cast<double>(k);
    Series bar;
    bar.x = {0.0, r, r, 0.0, 0.0};
    bar.y = {middle - 0.35, middle - 0.35, middle + 0.35, middle + 0.35, middle - 0.35};
    bar.filled = true;
    bar.colour = kFirstSeries + static_cast<PLINT>(k);
    bar.label = bars[k]->input;
    widest = std::max(widest, std::abs(r));
    drawn.push_back(std::move(bar));
  }
  std::reverse(drawn.begin(), drawn.end());  // the legend lists the largest first
  const double half = widest > 0.0 ? 1.1 * widest : 1.0;
  const double top = static_cast<double>(bars.size()) - 0.5;
  draw_figure(file, format, bars.size(),
              Frame{{-half, half}, {-0.5, top}, false, "standardised regression coefficient",
                    "input (largest on top)", "sensitivity of the final height",
                    legend_columns(drawn)},
              drawn);
}

}  // namespace slurox::cli

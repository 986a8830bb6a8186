#pragma once
// The figures engineers look at after a run, drawn with PLplot from what the
// run gives (cli/figure_data.h):
//
//   profiles  elevation against void ratio, one line per output time (colours
//             running from the earliest to the latest), and the steady-state
//             profile as a dashed black line when the run has one;
//   height    the surface height against time on a logarithmic time axis:
//             the settlement curve through the top after every accepted step
//             with the outputs marked on it (a line joining the outputs,
//             each marked, when the steps are not known), the steady-state
//             height as a dashed horizontal line and, for a staged run, the
//             height its filling schedule has placed on the starting column
//             (the top the column would have if nothing consolidated after
//             the start). Times of 0 or less cannot sit on a log axis and
//             are left out of this figure;
//   excess-pressure  elevation against the excess pore pressure (the pore
//             pressure less the head of water above the node), one line per
//             output time, coloured as the profiles; not for a run that
//             lists no pore pressures (the desiccation path);
//   crust     a desiccation run only: the crust thickness of "ts.out" and the
//             crack depth of "tc.out" against time, on the same log axis;
//   pond      a pond only (FigureData::periods), against time on a linear
//             axis: the surface and the supernatant elevation at the end of
//             each period with the dry mass stored on an axis of its own on
//             the right; the average dry density; the volumes of each
//             period as stacked bars, the water it brings (bleed, expelled
//             top and base, rain) up from 0, the water it takes (evaporation,
//             decant) down.
//
// Each figure is written as SVG (PLplot's svg device) and, on request, as PNG
// (its pngcairo device, 1000 x 750 pixels), each file drawn by a stream of
// its own. A PNG is drawn only on request: the three of a small run cost
// five times the rest of it (loading the cairo device and its fonts, drawing
// the pixels, compressing them: bench/README.md), and PLplot's cairo device
// has no lower compression level to offer.
// Every axis carries the unit of its quantity, in the units the case declares
// (FigureData::units; the words of consistent units when it declares none).
//
// PLplot keeps process-wide state; the drawing functions take a lock, so that
// two threads never draw at once. A missing device, an output file that
// cannot be written, a run with nothing to draw, or an error that PLplot
// reports throws PlotError.

#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "cli/figure_data.h"
#include "slurox/ensemble.hpp"

namespace slurox::cli {

class PlotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ImageFormat { Svg, Png };

// Width and height of the PNG images, in pixels.
inline constexpr int kPngWidth = 1000;
inline constexpr int kPngHeight = 750;

void draw_profiles(const FigureData& run, const std::filesystem::path& file, ImageFormat format);
void draw_height(const FigureData& run, const std::filesystem::path& file, ImageFormat format);
void draw_excess_pressure(const FigureData& run, const std::filesystem::path& file,
                          ImageFormat format);
void draw_crust(const FigureData& run, const std::filesystem::path& file, ImageFormat format);
void draw_pond_levels(const FigureData& run, const std::filesystem::path& file,
                      ImageFormat format);
void draw_pond_density(const FigureData& run, const std::filesystem::path& file,
                       ImageFormat format);
void draw_pond_volumes(const FigureData& run, const std::filesystem::path& file,
                       ImageFormat format);

// The figures of an ensemble (slurox/ensemble.hpp): the fan chart of one
// series, its percentile bands nested (the outermost palest) about the
// median, against time; the tornado of the final height, the standardised
// regression coefficient of each input as a bar, the largest on top. A
// series with fewer than two times where every percentile is defined, or a
// final height with no coefficient, throws PlotError.
void draw_fan_chart(const std::vector<Band>& bands, std::string_view series,
                    const std::filesystem::path& file, ImageFormat format);
void draw_tornado(const std::vector<Sensitivity>& sensitivities,
                  const std::filesystem::path& file, ImageFormat format);
bool has_fan_chart(const std::vector<Band>& bands, std::string_view series);
bool has_tornado(const std::vector<Sensitivity>& sensitivities);

// Whether a figure has something to draw: a listed void ratio; a height after
// time 0; an excess pore pressure; for a desiccation run (one with crack
// records), a point of its crust after time 0.
bool has_profile_points(const FigureData& run);
bool has_height_points(const FigureData& run);
bool has_excess_points(const FigureData& run);
bool has_crust_points(const FigureData& run);
bool has_pond_periods(const FigureData& run);

// The files of the figures of one run: NAME-profiles.svg, NAME-profiles.png,
// NAME-height.svg, NAME-height.png, NAME-excess-pressure.svg,
// NAME-excess-pressure.png, NAME-crust.svg, NAME-crust.png, NAME-pond-levels.svg,
// NAME-pond-density.svg, NAME-pond-volumes.svg (and their PNG) for a prefix
// NAME; profiles.svg and so on inside it when `name` is a directory.
struct FigureFiles {
  std::filesystem::path profiles_svg, profiles_png, height_svg, height_png, excess_pressure_svg,
      excess_pressure_png, crust_svg, crust_png, pond_levels_svg, pond_levels_png,
      pond_density_svg, pond_density_png, pond_volumes_svg, pond_volumes_png;
};
FigureFiles figure_files(const std::filesystem::path& name);

// The formats of the figures: SVG always, PNG when asked for (--png).
enum class FigureFormats { Svg, SvgAndPng };

// The files draw_figures would write: each figure that has something to draw,
// in the formats asked for.
std::vector<std::filesystem::path> figures_to_draw(const FigureData& run, const FigureFiles& files,
                                                   FigureFormats formats);

// Draws each figure that has something to draw, in the formats asked for;
// returns the files written.
std::vector<std::filesystem::path> draw_figures(const FigureData& run, const FigureFiles& files,
                                                FigureFormats formats);

}  // namespace slurox::cli

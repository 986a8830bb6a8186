// The section of a pond's report: the periods table, every column with its
// unit, and its three figures (the surface and the supernatant with the dry
// mass stored, the average dry density, the volumes of each period).

#include <string>
#include <vector>

#include "report/html_text.h"
#include "report/period_volumes.h"
#include "report/report_sections.h"

namespace slurox::report {
namespace {

constexpr Quantity L = Quantity::Length;
constexpr Quantity T = Quantity::Time;
constexpr Quantity V = Quantity::Volume;

// Header and cells are matched by position alone, so a column added or moved in one list must be
// added or moved in the other. A period without a storage figure shows "-", which keeps it apart
// from a storage of 0.
void write_periods_table(Page& page, const std::vector<PeriodRow>& periods) {
  const std::vector<std::string> header{
      page.label("time", T),
      page.label("surface", L),
      page.label("dry mass stored", Quantity::Mass),
      page.label("average dry density", Quantity::Density),
      page.label("storage left", V),
      page.label("supernatant volume", V),
      page.label("supernatant depth", L),
      page.label("bleed", V),
      page.label("expelled top", V),
      page.label("expelled base", V),
      page.label("rain", V),
      page.label("evaporation", V),
      page.label("decant", V),
  };
  std::vector<std::vector<std::string>> rows;
  for (const PeriodRow& p : periods) {
    rows.push_back({figure_text(p.time), figure_text(p.surface), figure_text(p.dry_mass),
                    figure_text(p.dry_density),
                    p.storage_left ? figure_text(*p.storage_left) : std::string("-"),
                    figure_text(p.supernatant_volume), figure_text(p.supernatant_depth),
                    figure_text(p.bleed), figure_text(p.expelled_top),
                    figure_text(p.expelled_base), figure_text(p.rain),
                    figure_text(p.evaporation), figure_text(p.decant)});
  }
  page.table(header, rows);
}

}  // namespace

void write_pond_section(Page& page) {
  const std::vector<PeriodRow>& periods = page.result().periods;
  // Leaving before the heading keeps the section out of the page's list of links as well, since
  // the heading is what enters it there.
  if (!page.run_case().pond || periods.empty()) return;
  page.heading("Pond periods");
  // A period row carries only its end time, so the first bar needs the start of the run for its
  // left edge.
  const double start = page.run_case().times.start;
  page.paragraph("The basin at the end of each period: volumes in " +
                 unit_of(page.units(), V) + " over the whole basin, the storage left measured "
                 "to the crest (\"-\" without one).");
  write_periods_table(page, periods);

  ChartSeries surface{"surface", {}, {}, palette_colour(0)};
  ChartSeries supernatant{"supernatant", {}, {}, palette_colour(8), true, true};
  ChartSeries mass{"dry mass stored", {}, {}, palette_colour(3)};
  ChartSeries density{"dry density", {}, {}, palette_colour(2), true, false, true};
  for (const PeriodRow& p : periods) {
    surface.x.push_back(p.time);
    surface.y.push_back(p.surface);
    supernatant.x.push_back(p.time);
    // The depth is stacked on the surface to give an elevation: a surface at 4.0 under 0.5 of
    // water plots at 4.5. With no water the two curves coincide.
    supernatant.y.push_back(p.surface + p.supernatant_depth);
    mass.x.push_back(p.time);
    mass.y.push_back(p.dry_mass);
    density.x.push_back(p.time);
    density.y.push_back(p.dry_density);
  }
  const std::string time = page.label("time", T);
  page.figure({"", "Surface and supernatant elevation", time, page.label("elevation", L),
               Scale::Linear, Scale::Linear, {surface, supernatant}});
  Chart stored{"", "Dry mass stored", time, page.label("dry mass", Quantity::Mass),
               Scale::Linear, Scale::Linear, {mass}};
  // The mass is a stored total, so its axis is asked to take in 0 and the curve's height can be
  // read as an amount.
  stored.y_includes = {0.0};
  page.figure(stored, 640, 260);
  page.figure({"", "Average dry density", time,
               page.label("dry density", Quantity::Density), Scale::Linear, Scale::Linear,
               {density}});

  Chart volumes{"", "Volumes of each period", time, page.label("volume", V), Scale::Linear,
                Scale::Linear, {}};
  // The colour advances for an empty area too, so each volume keeps the same colour in the report
  // of every pond, whichever volumes it has.
  int colour = 0;
  for (const StackedArea& area : stacked_period_volumes(periods, start)) {
    // An empty area stays in the legend, with nothing drawn.
    ChartSeries s{area.name + (area.taken_away ? " (out)" : " (in)"),
                  area.empty ? std::vector<double>{} : area.time,
                  area.empty ? std::vector<double>{} : area.volume, palette_colour(colour++)};
    // The corners run along the bars' tops and back along their feet, so the series is an outline
    // to be filled and not a curve over time.
    s.filled = true;
    volumes.series.push_back(std::move(s));
  }
  // Zero divides what comes in from what goes out, and stays on the axis even if one side is
  // empty.
  volumes.y_includes = {0.0};
  page.figure(volumes, 720, 400);
}

}  // namespace slurox::report

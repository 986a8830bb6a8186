// The sections of a run's report.

#include "report/report_sections.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "model/key_table.h"
#include "report/html_text.h"
#include "report/placed_height.h"

namespace slurox::report {
namespace {

// V is a velocity in these sections, while the pond's section uses the same letter for a volume.
constexpr Quantity L = Quantity::Length;
constexpr Quantity S = Quantity::Stress;
constexpr Quantity T = Quantity::Time;
constexpr Quantity V = Quantity::Velocity;
constexpr Quantity N = Quantity::Dimensionless;

// What a key of the case measures, as the table of the keys gives it.
Quantity quantity_of(std::string_view section, std::string_view name) {
  // The pointer found is followed at once, so section and name must be a pair that the table of
  // keys holds.
  return case_file::find_case_key(section, name)->quantity;
}

// More lines than this make a profile figure unreadable: every k-th output
// is drawn, the first and the last always.
constexpr std::size_t kMostProfileLines = 12;
// A curve of more points is drawn through every k-th of them and its last.
constexpr std::size_t kMostCurvePoints = 3000;
// A straight piece in time is a curve on a log axis: sampled so.
constexpr int kSamplesPerPiece = 24;

// Every top other than evaporation is worded as drained, so a new kind of top needs its own words
// here.
std::string words_of_top(const Boundaries& b) {
  return b.top == TopBoundary::Evaporation ? "evaporation (a prescribed upward velocity)"
                                           : "drained, under a surcharge";
}

// The switch has no default, which lets a compiler warn when a new kind of base is not handled.
// The last return serves values outside the enumeration.
std::string words_of_bottom(BottomBoundary b) {
  switch (b) {
    case BottomBoundary::Impervious: return "impervious";
    case BottomBoundary::PressureHead: return "drained at a pressure head";
    case BottomBoundary::Pervious: return "pervious";
    case BottomBoundary::Velocity: return "a prescribed velocity";
  }
  return "unknown";
}

std::string log_time_label(const Units& u) {
  return "time (" + unit_of(u, Quantity::Time) + ", log scale)";
}

std::string time_label(double t, const Units& u) {
  return "t = " + figure_text(t) + " " + unit_of(u, Quantity::Time);
}

// Indices of the outputs a profile figure draws.
std::vector<std::size_t> drawn_outputs(std::size_t count) {
  std::vector<std::size_t> drawn;
  if (count == 0) return drawn;
  // The step is (count - 1) / 11 rounded up, which keeps the figure to 12 lines with the last one
  // included. For 100 outputs it is 98 / 11 + 1 = 9, drawing 0, 9, ... 99. For 14 it is 2, drawing
  // 0 to 12 and then 13, added below. The subtraction cannot wrap, as count is above 12 in this
  // branch.
  const std::size_t every =
      count <= kMostProfileLines ? 1 : (count - 2) / (kMostProfileLines - 1) + 1;
  for (std::size_t k = 0; k < count; k += every) drawn.push_back(k);
  if (drawn.back() != count - 1) drawn.push_back(count - 1);
  return drawn;
}

// Expects x and y of equal length. 7000 points give a step of 7000 / 3000 + 1 = 3 and leave 2334.
// The last point is kept whatever the step, so the curve still ends at the run's last time.
void thin(ChartSeries& s) {
  if (s.x.size() <= kMostCurvePoints) return;
  const std::size_t every = s.x.size() / kMostCurvePoints + 1;
  // Copied whole and then emptied of points, so that name, colour and line style carry over.
  ChartSeries kept = s;
  kept.x.clear();
  kept.y.clear();
  for (std::size_t k = 0; k < s.x.size(); ++k) {
    if (k % every == 0 || k + 1 == s.x.size()) {
      kept.x.push_back(s.x[k]);
      kept.y.push_back(s.y[k]);
    }
  }
  s = std::move(kept);
}

// Profiles list their elevations from the top down, so the first is the surface. An empty profile
// gives NaN and not 0, which would pass for a real height.
double top_of(const Profile& p) {
  return p.elevation.empty() ? std::numeric_limits<double>::quiet_NaN() : p.elevation.front();
}

}  // namespace

void write_summary_section(Page& page) {
  const Result& r = page.result();
  const Summary& s = r.summary;
  page.heading("Summary");
  page.paragraph("How the run ended: " + ending_text(s) + ".");
  // The message and the write error are independent, so a run can show both notes, one or neither.
  if (!r.message.empty()) page.note(r.message);
  if (!r.write_error.empty()) page.note("The files of the run are incomplete: " + r.write_error);
  std::vector<std::vector<std::string>> rows{
      {"scheme", std::string(scheme_word(s.scheme))},
      {"final time", page.with(s.final_time, T)},
      {"final height", page.with(s.final_height, L)},
  };
  // A run without a steady state leaves the row out, so a height shown is one that was computed.
  if (s.steady_state_height) {
    rows.push_back({"steady-state height", page.with(*s.steady_state_height, L)});
  }
  rows.push_back({"height of the solids", page.with(s.solids_height, L)});
  rows.push_back({"accepted steps", std::to_string(s.steps)});
  page.table({"figure", "value"}, rows);
}

namespace {

// The one [material] of a case: its constants, its two laws plotted, its layer.
void write_one_material_part(Page& page) {
  const Case& c = page.run_case();
  const Material& m = c.material;
  page.paragraph("Compression law e = A1 (σ′ + Z1)^B1, conductivity law k = C e^D.");
  // The compression law at σ′ = 0. With A1 = 2, Z1 = 0.25 and B1 = -0.5 it gives 2 × 2 = 4. The
  // conductivity K0 and the range of the second figure below both start from this value.
  const double E0 = m.A1 * std::pow(m.Z1, m.B1);
  page.table({"material", "value", "meaning"},
             {{"A1", page.with(m.A1, quantity_of("material", "A1")), "constant of the compression law"},
              {"B1", page.with(m.B1, quantity_of("material", "B1")), "exponent of the compression law"},
              {"Z1", page.with(m.Z1, quantity_of("material", "Z1")), "stress offset of the compression law"},
              {"C", page.with(m.C, quantity_of("material", "C")), "constant of the conductivity law"},
              {"D", page.with(m.D, quantity_of("material", "D")), "exponent of the conductivity law"},
              {"GS", page.with(m.GS, quantity_of("material", "GS")), "specific gravity of the solids"},
              {"GW", page.with(m.GW, quantity_of("material", "GW")), "unit weight of water"},
              {"E0", page.with(E0, N), "void ratio at zero effective stress, A1 Z1^B1"},
              {"K0", page.with(m.C * std::pow(E0, m.D), V), "conductivity at E0, C E0^D"}});
  for (const std::string& warning : case_warnings(c)) page.note("Warning: " + warning);

  // The two laws over the range the run covers: from a hundredth of Z1 to
  // beyond the largest effective stress of its profiles.
  double most_stress = 100.0 * m.Z1;
  for (const Profile& p : page.result().outputs) {
    for (double v : p.effective_stress) {
      if (std::isfinite(v)) most_stress = std::max(most_stress, 3.0 * v);
    }
  }
  ChartSeries compression{"e(σ′)", {}, {}, palette_colour(0)};
  // The axis is logarithmic, so the curve has to begin above 0.
  const double least = 0.01 * m.Z1;
  for (int k = 0; k <= 60; ++k) {
    // Equal ratios between points make equal steps on the log axis. From 0.001 to 10 the 60 steps
    // cover four decades, so k = 15 falls on 0.01.
    const double sigma = least * std::pow(most_stress / least, k / 60.0);
    compression.x.push_back(sigma);
    compression.y.push_back(m.A1 * std::pow(sigma + m.Z1, m.B1));
  }
  Chart law{"",
            "Compression law",
            page.label("effective stress σ′", S),
            page.label("void ratio e", N),
            Scale::Log,
            Scale::Linear,
            {compression}};
  page.figure(law, 480, 320);
  ChartSeries conductivity{"k(e)", {}, {}, palette_colour(1)};
  // Normally the curve runs from the minimum void ratio up to E0. Should ME lie above E0, the
  // range shrinks to E0 alone and the curve does not go past the zero-stress state.
  const double e_low = std::min(c.layer.ME, E0);
  for (int k = 0; k <= 60; ++k) {
    const double e = e_low + (E0 - e_low) * k / 60.0;
    conductivity.x.push_back(e);
    conductivity.y.push_back(m.C * std::pow(e, m.D));
  }
  Chart k_law{"",
              "Conductivity law",
              page.label("void ratio e", N),
              page.label("hydraulic conductivity k", V),
              Scale::Linear,
              Scale::Log,
              {conductivity}};
  page.figure(k_law, 480, 320);

  std::vector<std::vector<std::string>> layer{
      {"H0", page.with(c.layer.H0, quantity_of("layer", "H0")),
       c.continued() ? "height the layer was placed at (0: that of the profile)"
                     : "initial height of the layer, placed at E0"},
      {"ME", page.with(c.layer.ME, quantity_of("layer", "ME")), "minimum void ratio: a node reaching it stops the run"}};
  // A continued column is described by its number of points and the elevations of its first and
  // last one, so its profile must not be empty here.
  if (c.continued()) {
    layer.push_back(
        {"continued column",
         std::to_string(c.profile.size()) + " points, " +
             page.with(c.profile.front().elevation, L) + " to " +
             page.with(c.profile.back().elevation, L),
         c.continued_from.empty() ? "given in the case" : "from " + c.continued_from.string()});
  }
  page.table({"layer", "value", "meaning"}, layer);
}

}  // namespace

void write_case_section(Page& page) {
  const Case& c = page.run_case();
  page.heading("Case");
  // The part for one material writes the case's warnings itself, so they are added here only for
  // named materials. Writing them after the branch would list them twice for a single material.
  if (c.has_materials()) {
    write_materials_part(page);
    for (const std::string& warning : case_warnings(c)) page.note("Warning: " + warning);
  } else {
    write_one_material_part(page);
  }

  const Boundaries& b = c.boundaries;
  std::vector<std::vector<std::string>> bounds{{"top", words_of_top(b), ""},
                                               {"base", words_of_bottom(b.bottom), ""}};
  // The values below are listed only under the boundary kind that uses them, so a number left in
  // the case for another kind does not appear as if it acted.
  if (b.top == TopBoundary::Surcharge) {
    bounds.push_back({"surcharge", page.with(b.surcharge, S), "load on the top"});
  }
  if (b.top == TopBoundary::Evaporation) {
    bounds.push_back({"evaporation rate", page.with(b.evaporation_rate, V),
                      "the climate at the top, upward positive"});
  }
  if (b.bottom == BottomBoundary::PressureHead) {
    bounds.push_back({"base head", page.with(b.bottom_head, L), ""});
  }
  if (b.bottom == BottomBoundary::Velocity) {
    bounds.push_back({"base velocity", page.with(b.bottom_velocity, V), "upward positive"});
  }
  page.table({"boundaries and loads", "value", "meaning"}, bounds);
  write_loads_part(page);
  write_climate_part(page);

  const std::vector<double> outputs = output_times(c.times);
  // The list stops at 40 times to keep the cell readable: 45 outputs show the first 40 and then
  // "and 5 more".
  std::string listed;
  for (std::size_t k = 0; k < outputs.size() && k < 40; ++k)
    listed += (k ? ", " : "") + figure_text(outputs[k]);
  if (outputs.size() > 40) listed += ", and " + std::to_string(outputs.size() - 40) + " more";
  page.table({"times", "value"}, {{"start", page.with(c.times.start, T)},
                                  {"largest step", page.with(c.times.max_step, T)},
                                  {"output times (" + unit_of(page.units(), T) + ")",
                                   outputs.empty() ? "none" : listed}});

  if (c.is_staged()) {
    // What a stage places: the case's one soil at E0, or a named material at
    // the void ratio given (its law's zero-stress one without).
    const auto soil = [&](const FillingStage& st) -> std::string {
      if (st.kind == FillingStage::Kind::Pause) return "";
      if (st.material.empty()) return "at E0";
      return st.material + (st.void_ratio ? " at e = " + page.with(*st.void_ratio, N) : " at its E0");
    };
    std::vector<std::vector<std::string>> stages;
    for (const FillingStage& st : c.filling) {
      switch (st.kind) {
        case FillingStage::Kind::Rate:
          // The height is the rate times the duration, so 0.2 over 5 units of time shows 1. It is
          // the height as placed, before any settlement.
          stages.push_back({"at a rate", page.with(st.begin, T), page.with(st.end, T),
                            page.with(st.rate, V), page.with(st.rate * (st.end - st.begin), L),
                            soil(st)});
          break;
        case FillingStage::Kind::Pause:
          stages.push_back({"pause", page.with(st.begin, T), page.with(st.end, T), "", "", ""});
          break;
        case FillingStage::Kind::Layer:
          stages.push_back({"a layer at once", page.with(st.begin, T), "", "",
                            page.with(st.height, L), soil(st)});
          break;
        case FillingStage::Kind::DryMass:
          // The rate here is a dry mass per time, so the column for the height placed stays blank.
          // The soil is described by its void ratio if one is given, otherwise by its solids
          // content with the material's name in front, as in "clay, solids content 0.3".
          stages.push_back({"by the dry tonne", page.with(st.begin, T), page.with(st.end, T),
                            page.with(st.dry_mass_rate, Quantity::MassRate), "",
                            st.void_ratio ? soil(st)
                                          : (st.material.empty() ? "" : st.material + ", ") +
                                                "solids content " +
                                                page.with(st.solids_content, N)});
          break;
      }
    }
    page.table({"filling stage", "from", "to", "rate", "height placed", "soil placed"}, stages);
  }
  if (c.paths.crust) {
    const Crust& k = *c.paths.crust;
    page.table({"drying crust", "value"},
               {{"A2, B2 (shrinkage law)", figure_text(k.A2) + ", " + figure_text(k.B2)},
                {"a, b, c, d (cracking)", figure_text(k.a) + ", " + figure_text(k.b) + ", " +
                                              figure_text(k.c) + ", " + figure_text(k.d)},
                {"ETA (crack-wall loss)", figure_text(k.ETA)},
                {"CV (crust void ratio)", figure_text(k.CV)}});
  }
  const Numerics& n = c.numerics;
  std::vector<std::vector<std::string>> numerics{{"scheme", std::string(scheme_word(n.scheme))}};
  // Cells and tolerances are shown for the adaptive scheme only; under another scheme the table
  // has just the scheme's name.
  if (n.scheme == Scheme::Adaptive) {
    numerics.push_back({"cells", std::to_string(n.elements)});
    numerics.push_back({"rtol, atol", figure_text(n.rtol) + ", " + figure_text(n.atol)});
  }
  page.table({"numerics", "value"}, numerics);
}

void write_water_balance_section(Page& page) {
  const Case& c = page.run_case();
  const Summary& s = page.result().summary;
  page.heading("Water balance");
  const double placed = placed_height_at(c, s.final_time);
  // The first output's top is preferred to H0, because a continued column starts from its profile
  // and may have H0 at 0. H0 serves only when the run has no outputs.
  const double start =
      page.result().outputs.empty() ? c.layer.H0 : top_of(page.result().outputs.front());
  // Filling raises the top, so what was placed is added before the final height is taken off. A
  // start of 2 with 3 placed and a final height of 4.2 has settled 0.8. Per unit area this is a
  // volume, and so compares directly with the water expelled below.
  const double settlement = start + placed - s.final_height;
  page.table({"volume per unit area", "value"},
             {{"settlement (start + placed - final height)", page.with(settlement, L)},
              {"water expelled through the top", page.with(s.top_outflow, L)},
              {"water expelled through the base", page.with(s.bottom_outflow, L)},
              {"balance error, (settlement - water expelled) / settlement",
               page.with(s.water_balance_error, N)}});
  const std::string note = water_balance_note(s);
  if (!note.empty()) page.note(note);
}

void write_settlement_section(Page& page) {
  const Case& c = page.run_case();
  const Result& r = page.result();
  page.heading("Settlement");
  ChartSeries height{"surface height", {}, {}, palette_colour(0)};
  // The first output opens the line and the history's rows follow it, so the curve begins at the
  // starting column and not at the first step.
  if (!r.outputs.empty()) {
    height.x.push_back(r.outputs.front().time);
    height.y.push_back(top_of(r.outputs.front()));
  }
  for (const HistoryRow& row : r.history) {
    height.x.push_back(row.time);
    height.y.push_back(row.height);
  }
  thin(height);
  ChartSeries outputs{"output times", {}, {}, palette_colour(0), false, false, true};
  for (const Profile& p : r.outputs) {
    // A time that is not finite has no place on either axis.
    if (!std::isfinite(p.time)) continue;
    outputs.x.push_back(p.time);
    outputs.y.push_back(top_of(p));
  }
  // Read from the curve after thinning, which is sound because thin() keeps the last point. The
  // steady line and the placed height both end here.
  const double last_time = height.x.empty() ? c.times.start : height.x.back();
  std::vector<ChartSeries> series{height, outputs};
  if (r.summary.steady_state_height) {
    const double steady = *r.summary.steady_state_height;
    series.push_back(
        {"steady state", {c.times.start, last_time}, {steady, steady}, "#000000", true, true});
  }
  const double base = r.outputs.empty() ? c.layer.H0 : top_of(r.outputs.front());
  if (c.is_staged()) {
    // On the top of the starting column: the height the column would have if
    // nothing consolidated after the start.
    ChartSeries placed{"placed height", {}, {}, palette_colour(3)};
    for (const PlacedCorner& corner : placed_corners(c, last_time)) {
      // The first corner has no piece before it, and two corners at one time are a layer placed at
      // once. Both skip the sampling: the step stays vertical, and the division by the piece's
      // duration never meets 0.
      if (!placed.x.empty() && corner.time > placed.x.back()) {
        // Pieces sampled so that they are straight on the linear axis and
        // follow their curve on the log one.
        const double from = placed.x.back();
        const double from_height = placed.y.back();
        for (int k = 1; k < kSamplesPerPiece; ++k) {
          // From a positive time the samples are spaced by equal ratios, even on a log axis:
          // between 1 and 100, k = 12 falls on 10. From 0 or earlier no such ratio exists, so they
          // are spaced evenly.
          const double t = from > 0.0
                               ? from * std::pow(corner.time / from, k / double(kSamplesPerPiece))
                               : from + (corner.time - from) * k / kSamplesPerPiece;
          placed.x.push_back(t);
          // The height is interpolated in time itself, not in its logarithm. At t = 10 between 1
          // and 100 it has made 9/99 of the rise, which is what bends the line on the log axis.
          placed.y.push_back(from_height + (base + corner.height - from_height) * (t - from) /
                                               (corner.time - from));
        }
      }
      // The corner itself is added exactly, outside the loop, so rounding in the powers cannot
      // shift it.
      placed.x.push_back(corner.time);
      placed.y.push_back(base + corner.height);
    }
    series.push_back(placed);
  }
  Chart linear{"",
               "Surface height, linear time axis",
               page.label("time", T),
               page.label("height", L),
               Scale::Linear,
               Scale::Linear,
               series};
  linear.y_includes = {0.0};
  page.figure(linear);
  Chart log{"",
            "Surface height, logarithmic time axis",
            log_time_label(page.units()),
            page.label("height", L),
            Scale::Log,
            Scale::Linear,
            series};
  log.y_includes = {0.0};
  page.figure(log);
  page.paragraph(
      "The line follows the top after every accepted step; the dots are the outputs"
      " (times at or before 0 have no place on the logarithmic axis).");
}

// One loop draws all three figures, each described by a row that points to its column of the
// profile. A further quantity needs only a new row.
void write_profile_section(Page& page) {
  const Result& r = page.result();
  page.heading("Profiles");
  const std::vector<std::size_t> drawn = drawn_outputs(r.outputs.size());
  struct Of {
    const char* title;
    const char* name;
    Quantity q;
    std::vector<double> Profile::*column;
    // Whether the steady state is drawn as well; the excess pore pressure goes without it.
    bool steady;
  };
  const Of figures[] = {
      {"Void ratio", "void ratio e", N, &Profile::void_ratio, true},
      {"Effective stress", "effective stress σ′", S, &Profile::effective_stress, true},
      {"Excess pore pressure", "excess pore pressure", S, &Profile::excess_pore_pressure, false},
  };
  for (const Of& of : figures) {
    std::vector<ChartSeries> series;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      const Profile& p = r.outputs[drawn[i]];
      // The quantity runs along x and the elevation along y, so the curve stands upright like the
      // column. The colour follows the position among the drawn outputs, which spreads the whole
      // ramp over them however many were skipped.
      ChartSeries s{time_label(p.time, page.units()), p.*of.column, p.elevation,
                    ramp_colour(static_cast<int>(i), static_cast<int>(drawn.size()))};
      // A column longer than the elevations is cut to their length, so that no value is left
      // without a height.
      s.x.resize(std::min(s.x.size(), s.y.size()));
      series.push_back(std::move(s));
    }
    if (of.steady && r.steady_state && !((*r.steady_state).*of.column).empty()) {
      series.push_back({"steady state", (*r.steady_state).*of.column, r.steady_state->elevation,
                        "#000000", true, true});
    }
    Chart chart{"",
                of.title,
                page.label(of.name, of.q),
                page.label("elevation", L),
                Scale::Linear,
                Scale::Linear,
                series};
    chart.y_includes = {0.0};
    // The stress and pressure figures also take in 0 along x. The void ratio does not, which
    // leaves its axis to the range of the data.
    if (of.q == S) chart.x_includes = {0.0};
    page.figure(chart, 540, 420);
  }
  if (drawn.size() < r.outputs.size()) {
    page.paragraph(std::to_string(drawn.size()) + " of the " + std::to_string(r.outputs.size()) +
                   " listed profiles are drawn: every k-th, the first and the last.");
  }
}

void write_base_pressure_section(Page& page) {
  const Result& r = page.result();
  page.heading("Pore pressure at the base");
  ChartSeries base{"excess over hydrostatic", {}, {}, palette_colour(1)};
  for (const HistoryRow& row : r.history) {
    // A row without a pressure is skipped and not drawn as 0, which would read as fully
    // dissipated.
    if (!row.base_excess_pore_pressure) continue;
    base.x.push_back(row.time);
    base.y.push_back(*row.base_excess_pore_pressure);
  }
  // The heading is already written, so the section stays in the links and says why it has no
  // figure.
  if (base.x.empty()) {
    page.paragraph("The run gives no pore pressure at the base (the desiccation path lists none).");
    return;
  }
  thin(base);
  Chart chart{"",
              "Excess pore pressure at the base",
              log_time_label(page.units()),
              page.label("excess pore pressure", S),
              Scale::Log,
              Scale::Linear,
              {base}};
  chart.y_includes = {0.0};
  page.figure(chart);
}

void write_accuracy_section(Page& page) {
  const Result& r = page.result();
  page.heading("Accuracy");
  std::vector<std::vector<std::string>> rows;
  for (const Profile& p : r.outputs) {
    // Rows need both an estimate and a finite time, so the table can list fewer outputs than the
    // run has. If none qualify, the text below takes the table's place.
    if (!p.height_error || !std::isfinite(p.time)) continue;
    rows.push_back({figure_text(p.time), page.with(top_of(p), L), page.with(*p.height_error, L)});
  }
  if (rows.empty()) {
    page.paragraph("The " + std::string(scheme_word(r.summary.scheme)) +
                   " scheme gives no estimate of the error of its heights here; the water balance "
                   "error above measures how well its figures close.");
    return;
  }
  page.paragraph(
      "The adaptive scheme's estimate of the error of each output's height (space and "
      "time together; an estimate, not a bound).");
  page.table({"time (" + unit_of(page.units(), T) + ")", "height", "estimated error"}, rows);
}

// The text is shown as given, with its line breaks kept and its special characters escaped, so a
// case can be copied back out of the report.
void write_case_file_section(Page& page, const std::string& case_text) {
  page.heading("Case file");
  page.preformatted(case_text);
}

}  // namespace slurox::report

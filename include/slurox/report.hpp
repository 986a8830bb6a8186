#pragma once
// The report of a run: one self-contained HTML page an engineer can attach
// to a deliverable. It holds the case (the material and a plot of each of its
// laws, the layer, the boundaries and loads, the times, the filling schedule,
// the climate of an evaporating top, the continued column, the numerics), the
// summary and how the run ended, the water balance, the settlement against
// time on a linear and on a logarithmic axis (the outputs marked, the placed
// height of a staged run, the steady state), the profiles of void ratio,
// effective stress and excess pore pressure at the output times, the excess
// pore pressure at the base against time, for a pond its periods table and
// their figures (the surface and the supernatant with the dry mass stored,
// the average dry density, the volumes of each period stacked in and out),
// the accuracy estimate, the version
// of the program and the case file itself. Every figure is inline SVG and
// every number carries its unit; the page loads nothing (no script, no
// style sheet, no font from elsewhere).

#include <filesystem>
#include <string>
#include <string_view>

#include "slurox/api.hpp"
#include "slurox/case.hpp"
#include "slurox/result.hpp"

namespace slurox::inline v1 {

// The page of a run of `c` that gave `r`. `case_text` is shown as the case
// file (case_toml(c) when empty); `title` heads the page (the name of the
// case or of its folder).
SLUROX_CPP_API std::string report_html(const Case& c, const Result& r,
                                       std::string_view case_text = {},
                                       std::string_view title = {});

// Writes report_html to `file`; returns false when it cannot be written whole.
SLUROX_CPP_API bool write_report(const std::filesystem::path& file, const Case& c, const Result& r,
                                 std::string_view case_text = {}, std::string_view title = {});

// Whether `folder` is a sweep's (slurox sweep -o): it holds sweep.csv and no
// case.toml of a run.
SLUROX_CPP_API bool is_sweep_folder(const std::filesystem::path& folder);

// The page of a sweep's folder: its cases as sweep.csv lists them and, for
// an ensemble, the bands of each series (a fan chart, the outermost band
// palest, about the median; the table of bands.csv) and the sensitivities
// (a tornado of the final height's standardised regression coefficients, the
// largest on top; the table of sensitivity.csv). Every header carries the
// unit of its table's units line. Throws std::runtime_error naming the file
// when the folder is no sweep's or a table is malformed.
SLUROX_CPP_API std::string sweep_report_html(const std::filesystem::path& folder,
                                             std::string_view title = {});

// Whether the settlement of a run of the case reads best on a logarithmic
// time axis: not for a staged run (its filling would sit in the right end of
// the axis), nor for output times within a decade of each other; for
// the others, whose consolidation runs over decades, yes. Figures without an
// axis asked for take this one.
SLUROX_CPP_API bool log_time_axis_suits(const Case& c);

// The Result a run folder of the program holds, read back from its tables
// with every digit: profiles.csv, steady_state.csv, history.csv, a pond's
// periods.csv (its columns supernatant_volume, supernatant_depth, bleed,
// rain, evaporation and decant where it has them) and summary.json (the final column, the rewritten inputs and the step count of
// solves are not read: the report shows none of them). Throws
// std::runtime_error naming the file and what is wrong when one is missing
// or malformed.
SLUROX_CPP_API Result read_run_tables(const std::filesystem::path& folder);

}  // namespace slurox::inline v1

#pragma once
// The periods table of a pond: the run's history read at the end of every
// reporting period and turned into the basin's figures (docs/case-file.md,
// [pond]).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "slurox/case.hpp"
#include "slurox/result.hpp"

namespace slurox::pond {

// The dry mass stored by `time`: the starting column's, and what the stages
// have placed, valued at the basin's volume it takes placed at E0.
double dry_mass_stored(const Case& c, double time);

// The periods in which the supernatant pond could not give up the
// evaporation asked of it: it ran dry, and the surface, kept drained, gave
// up nothing more.
struct DryPond {
  std::int64_t periods = 0;
  double time = 0.0;   // the length of those periods together
  double unmet = 0.0;  // the evaporation they asked for beyond the water there was
};

// A row per period from the run's start to the end of its history, the last
// one at the end of the run when that is not a period's end. Between two
// accepted steps the history is taken as linear. Over each period as a
// whole, the rain falls on the supernatant, the evaporation is drawn from it
// (no more than it holds with what the period brings) and what stands above
// the decant depth is decanted. Empty for a case without a pond or a run
// without history. `dry`, when given, receives the periods the pond ran dry.
std::vector<PeriodRow> periods_of(const Case& c, const Result& r, DryPond* dry = nullptr);

// The warning of a pond that ran dry, in the case's units; empty when it
// did not.
std::string dry_pond_warning(const DryPond& dry, const Units& units);

// The largest misfit over the periods of the pond's balance, rain + bleed +
// expelled through the surface = evaporation + decant + change of the
// supernatant volume, each over the water its period handled (the sum of
// the magnitudes of its terms; 0 for a period that handled none). None for
// no periods.
std::optional<double> pond_balance_error(const std::vector<PeriodRow>& periods);

}  // namespace slurox::pond

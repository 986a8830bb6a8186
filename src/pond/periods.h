#pragma once
// The periods table of a pond: the run's history read at the end of every
// reporting period and turned into the basin's figures (docs/case-file.md,
// [pond]).

#include <optional>
#include <vector>

#include "slurox/case.hpp"
#include "slurox/result.hpp"

namespace slurox::pond {

// The dry mass stored by `time`: the starting column's, and what the stages
// have placed, valued at the basin's volume it takes placed at E0.
double dry_mass_stored(const Case& c, double time);

// A row per period from the run's start to the end of its history, the last
// one at the end of the run when that is not a period's end. Between two
// accepted steps the history is taken as linear. Empty for a case without a
// pond or a run without history.
std::vector<PeriodRow> periods_of(const Case& c, const Result& r);

// The largest misfit over the periods of the pond's balance, rain + bleed +
// expelled through the surface = evaporation + decant + change of the
// supernatant volume, each over the water its period handled (the sum of
// the magnitudes of its terms; 0 for a period that handled none). None for
// no periods.
std::optional<double> pond_balance_error(const std::vector<PeriodRow>& periods);

}  // namespace slurox::pond

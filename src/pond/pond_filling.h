#pragma once
// A pond's stages by the dry tonne as the rate stages the column runs: the
// column is one-dimensional per unit area, so a dry mass placed over the
// basin raises its surface by the volume it takes at E0 over the plan area
// where the surface is. The rise is followed as the basin holds the fill
// placed at E0 (the settlement of the deposit below is left out of the area
// the rise is taken at): exact within a segment of the table of constant
// area, where the stage stays one rate stage, and elsewhere in pieces that
// end at every period's end (start + k period), exact at their ends.

#include "slurox/case.hpp"

namespace slurox::pond {

// The density of the solids, GS times that of water.
double solids_density(const Case& c);

// The case with every stage by the dry tonne replaced by its rate pieces;
// a case without a pond is given back as it is.
Case as_rate_stages(const Case& c);

// The dry mass the stages have placed by `time`.
double dry_mass_placed(const Case& c, double time);

// The surface the fill reaches at the end of the schedule, placed at E0 and
// unsettled: the highest the surface stands, which the table must reach.
double unsettled_top(const Case& c);

}  // namespace slurox::pond

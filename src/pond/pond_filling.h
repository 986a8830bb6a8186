#pragma once
// A pond's stages by the dry tonne as the rate stages the column runs: the
// column is one-dimensional per unit area, so a dry mass placed over the
// basin raises its surface by the volume it takes, at the void ratio the
// column receives it at, over the plan area where the surface is. The rise is
// followed as the basin holds the fill so placed (the settlement of the
// deposit below is left out of the area the rise is taken at): exact within
// a segment of the table of constant area, where the stage stays one rate
// stage, and elsewhere in pieces that end at every period's end
// (start + k period), exact at their ends.

#include "slurox/case.hpp"

namespace slurox::pond {

// How a stage places its soil: the density of its solids (GS times that of
// water), the void ratio of the slurry as sent (a stage by the dry tonne:
// from its solids_content or its void_ratio) and the one the column receives
// it at. A slurry looser than its law's zero-stress void ratio E0 gives the
// water above E0 to the supernatant at once (the bleed water) and the column
// receives it at E0; a denser one of a case of [materials] is received as
// sent. The one-material form places every soil at E0. NaN for a material
// that is not defined.
struct Placement {
  double solids_density = 0.0;
  double slurry_void_ratio = 0.0;
  double column_void_ratio = 0.0;
};
Placement placement_of(const Case& c, const FillingStage& stage);

// The elevation of the column's surface at the start of the run.
double starting_top(const Case& c);

// The case with every stage by the dry tonne replaced by its rate pieces,
// each naming the stage's material and the void ratio the column receives it
// at (in a case of [materials]); a case without a pond is given back as it
// is.
Case as_rate_stages(const Case& c);

// The dry mass the stages by the dry tonne have placed by `time`.
double dry_mass_placed(const Case& c, double time);

// The bleed water the stages by the dry tonne have given by `time`: the
// volume of their slurry's water above the void ratio the column receives it
// at.
double bleed_water(const Case& c, double time);

// The surface the fill reaches at the end of the schedule, placed as the
// column receives it and unsettled: the highest the surface stands, which the
// table must reach.
double unsettled_top(const Case& c);

}  // namespace slurox::pond

/*
 * Pairs each key with a record of its section, name, meaning and allowed values, and turns a range
 * into both a phrase and a test. expected_number words a Range and in_range applies it, so the two
 * switches have to change together when a range is added. The records are inline constexpr, so
 * files that include the header share one object per key and need no start-up order. key_table.cpp
 * copies them into its entries, and material_keys.h adds more records of the same types.
 */
#pragma once
// What each key of a case allows, with its meaning in words: the reader names
// them when a value has the wrong type, the check when a value is out of
// range, so both say the same.

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "slurox/case.hpp"

namespace slurox::case_file {

// The boundaries in the words of the case file.
inline std::string_view boundary_word(TopBoundary top) {
  // There is no default label, so a compiler that warns of unhandled enumerators points here when
  // a boundary is added. The return after the switch answers for a value that is none of them,
  // such as one cast from an integer.
  switch (top) {
    case TopBoundary::Evaporation: return "evaporation";
    case TopBoundary::Surcharge: return "surcharge";
  }
  return "unknown";
}
inline std::string_view boundary_word(BottomBoundary bottom) {
  // key_table.cpp quotes these same words by hand in the allowed text of the key "bottom", so a
  // word changed here has to change there too.
  switch (bottom) {
    case BottomBoundary::Impervious: return "impervious";
    case BottomBoundary::PressureHead: return "pressure-head";
    case BottomBoundary::Pervious: return "pervious";
    case BottomBoundary::Velocity: return "velocity";
  }
  return "unknown";
}

// What follows "[boundaries] KEY" when a boundary value is given for a
// boundary that does not read it: `side` is "top" or "bottom", `word` the
// boundary that reads it, `actual` the boundary of the case.
inline std::string unused_boundary_value(std::string_view side, std::string_view word,
                                         std::string_view actual) {
  // With side "bottom", word "pressure-head" and actual "pervious" this reads: is read only with
  // bottom = "pressure-head", and the bottom here is "pervious". The text starts with the colon
  // because the caller puts the key in front of it.
  return ": is read only with " + std::string(side) + " = \"" + std::string(word) + "\", and the " +
         std::string(side) + " here is \"" + std::string(actual) + "\"";
}

// Each range bounds a number from one side at most and judges it alone. An upper limit, or an
// order between two keys, cannot be put in a record and stands in the meaning text only.
enum class Range { Positive, Negative, NonNegative, Finite, AtLeastOne };

// The result is a noun phrase without a full stop, so that it can also follow other words, as in
// "an array of numbers, each a number > 0".
inline std::string expected_number(Range range) {
  switch (range) {
    case Range::Positive: return "a number > 0";
    case Range::Negative: return "a number < 0";
    case Range::NonNegative: return "a number >= 0";
    case Range::AtLeastOne: return "a number >= 1";
    case Range::Finite: break;
  }
  // Finite leaves the switch to end here, as does a value outside the enumeration.
  return "a finite number";
}

inline bool in_range(double x, Range range) {
  // This comes before the comparisons because plus infinity would pass x > 0.0, and because Finite
  // has no comparison of its own that would stop a NaN.
  if (!std::isfinite(x)) return false;
  switch (range) {
    case Range::Positive: return x > 0.0;
    case Range::Negative: return x < 0.0;
    // Minus zero passes here, since -0.0 >= 0.0 holds, while Positive and Negative both refuse
    // either zero.
    case Range::NonNegative: return x >= 0.0;
    case Range::AtLeastOne: return x >= 1.0;
    case Range::Finite: break;
  }
  return true;
}

// A number key: its section, its name, what it means, what it allows.
struct NumberKey {
  // The views own no text. The records below point at string literals, which live as long as the
  // program; a record made from a temporary string would be left dangling.
  std::string_view section;
  // The name alone does not identify a key: "surcharge" stands in both "boundaries" and "loads",
  // so a lookup needs the section with it.
  std::string_view name;
  std::string_view meaning;
  Range range;
};

// An integer key and its bounds, both within 32 bits.
struct IntegerKey {
  std::string_view section;
  std::string_view name;
  std::string_view meaning;
  // Both bounds belong to the allowed values: 10 and 20000 are worded as "an integer from 10 to
  // 20000".
  std::int32_t lowest;
  std::int32_t highest;
};

// A key that is true or false.
struct SwitchKey {
  std::string_view section;
  std::string_view name;
  std::string_view meaning;
};

namespace keys {

// The three ranges of the law work together: with A1 and Z1 above 0 and B1 below 0 the void ratio
// is finite at zero stress and falls as the stress grows. With A1 = 10, Z1 = 1 and B1 = -0.5, e is
// 10 at stress 0 and 10 * 4^-0.5 = 5 at stress 3.
inline constexpr NumberKey A1{"material", "A1",
                              "constant of the compression law e = A1 (sigma' + Z1)^B1",
                              Range::Positive};
inline constexpr NumberKey B1{"material", "B1", "exponent of the compression law", Range::Negative};
// Zero is refused because a negative power of zero has no finite value, which would leave the law
// undefined at zero stress.
inline constexpr NumberKey Z1{"material", "Z1", "stress offset of the compression law",
                              Range::Positive};
inline constexpr NumberKey C{"material", "C",
                             "constant of the conductivity law k = C e^D, a velocity",
                             Range::Positive};
// Either sign is allowed, and D = 0 makes the conductivity the constant C at every void ratio.
inline constexpr NumberKey D{"material", "D", "exponent of the conductivity law", Range::Finite};
inline constexpr NumberKey GS{"material", "GS", "specific gravity of the solids",
                              Range::AtLeastOne};
inline constexpr NumberKey GW{"material", "GW", "unit weight of water", Range::Positive};

// given_height gives an H0 of 0 a meaning outside this range: for a continued column it stands for
// the height of the profile, so a profile from elevation 2.0 to 5.5 counts as 3.5.
inline constexpr NumberKey H0{"layer", "H0", "initial height of the slurry", Range::Positive};
inline constexpr NumberKey ME{"layer", "ME", "minimum void ratio: a node reaching it stops the run",
                              Range::Positive};

inline constexpr NumberKey surcharge{"boundaries", "surcharge",
                                     "LT, the stress on a surcharged top", Range::NonNegative};
inline constexpr NumberKey evaporation_rate{
    "boundaries", "evaporation_rate",
    "VT, the rate at which water evaporates through an evaporating top, a velocity; water "
    "standing on the surface is a drained top (top = \"surcharge\"), not a negative rate",
    Range::NonNegative};
inline constexpr NumberKey bottom_head{
    "boundaries", "bottom_head", "HB, the pressure head of water at a pressure-head base, a length",
    Range::Finite};
// Both signs have a meaning, hence no bound at zero: a negative value is water leaving the column
// downward through the base.
inline constexpr NumberKey bottom_velocity{
    "boundaries", "bottom_velocity",
    "VB, the velocity of the water through a velocity base, upward positive", Range::Finite};

inline constexpr NumberKey start{"time", "start", "real time of the initial state", Range::Finite};
inline constexpr NumberKey max_step{"time", "max_step", "largest time step", Range::Positive};
// The range applies to each number of the array by itself; that the times ascend and come after
// the start is not part of it.
inline constexpr NumberKey output{"time", "output", "output times, ascending, after the start",
                                  Range::Finite};
// A spacing of 0 would never lead from the start to until, so it is out of range.
inline constexpr NumberKey every{"time", "every",
                                 "spacing of evenly spaced output times from the start",
                                 Range::Positive};
inline constexpr NumberKey until{"time", "until",
                                 "last of the evenly spaced output times of every",
                                 Range::Finite};
// The upper bound is 2^31 - 1, the largest std::int32_t, so it adds no limit beyond that of the
// type.
inline constexpr IntegerKey max_steps{"time", "max_steps",
                                      "bound on the accepted steps of the run", 1, 2147483647};

inline constexpr NumberKey rate_tolerance{"paths", "rate_tolerance",
                                          "ERROR, the rate tolerance of the time loop",
                                          Range::Positive};
inline constexpr NumberKey iteration_tolerance{
    "paths", "iteration_tolerance", "ERROR1, the convergence tolerance of the iteration",
    Range::Positive};

inline constexpr NumberKey A2{"crust", "A2",
                              "constant of the shrinkage law of the crust, of the form of A1",
                              Range::Positive};
inline constexpr NumberKey B2{"crust", "B2", "exponent of the shrinkage law of the crust",
                              Range::Negative};
// With a above 0 and b not below 0 the base a + b sigma stays positive for a stress of 0 or more,
// so the power is defined for a c of either sign. With a = 1, b = 0.5, c = 2, d = 4 and sigma = 2,
// ec = 1/2^2 + 1/4 = 0.5.
inline constexpr NumberKey a{"crust", "a",
                             "constant of the cracking function ec = 1/(a + b sigma)^c + 1/d",
                             Range::Positive};
// A b of 0 is allowed and makes the crust void ratio independent of the stress. Since b sigma is
// added to the plain number a, b is measured in one over a stress, which the key table marks with
// per.
inline constexpr NumberKey b{"crust", "b", "stress factor of the cracking function",
                             Range::NonNegative};
inline constexpr NumberKey c{"crust", "c", "exponent of the cracking function", Range::Finite};
// The limit 1/d is approached only when b and c are both above 0, for then the first term dies out
// as the stress grows.
inline constexpr NumberKey d{"crust", "d",
                             "constant of the cracking function: 1/d is the crust void ratio "
                             "under a large stress",
                             Range::Positive};
inline constexpr NumberKey ETA{"crust", "ETA", "crack-wall loss parameter", Range::NonNegative};
inline constexpr NumberKey CV{"crust", "CV", "crust void ratio, echoed in the input file",
                              Range::NonNegative};

inline constexpr IntegerKey elements{"numerics", "elements",
                                     "elements of the column in the adaptive scheme", 10, 20000};
inline constexpr NumberKey rtol{"numerics", "rtol",
                                "relative tolerance of the adaptive time integration",
                                Range::Positive};
inline constexpr NumberKey atol{"numerics", "atol",
                                "absolute tolerance of the adaptive time integration",
                                Range::Positive};
inline constexpr SwitchKey error_estimate{
    "numerics", "error_estimate",
    "whether the adaptive scheme estimates the error of its heights by a second run on half the "
    "cells"};

// The keys of a filling stage (section "filling").
inline constexpr NumberKey begin{"filling", "begin", "time the stage begins", Range::Finite};
// That the end follows the begin concerns two keys, so it cannot be read from this range.
inline constexpr NumberKey end{"filling", "end", "time the stage ends", Range::Finite};
inline constexpr NumberKey rate{"filling", "rate",
                                "height of soil at E0 placed on top per unit time",
                                Range::Positive};
inline constexpr NumberKey at{"filling", "at", "time the layer is placed", Range::Finite};
inline constexpr NumberKey height{"filling", "height", "height of the layer, at E0",
                                  Range::Positive};
inline constexpr NumberKey dry_mass_rate{"filling", "dry_mass_rate",
                                         "dry solids placed over the basin per unit time",
                                         Range::Positive};
// A fraction, not a percentage: 30 of solids in 100 of slurry is 0.3. The range holds only the
// lower limit, so "below 1" is not something in_range tests.
inline constexpr NumberKey solids_content{
    "filling", "solids_content", "mass of solids over mass of slurry as deposited, below 1",
    Range::Positive};

// The keys of the basin of a pond (section "pond").
inline constexpr NumberKey crest{"pond", "crest", "the elevation the storage is measured against",
                                 Range::Finite};
inline constexpr NumberKey period{"pond", "period", "the length of a reporting period",
                                  Range::Positive};
inline constexpr NumberKey water_density{"pond", "water_density", "mass per volume of water",
                                         Range::Positive};

// The keys of the climate over a pond (section "climate").
inline constexpr NumberKey evaporation_factor{
    "climate", "evaporation_factor", "actual over potential evaporation", Range::NonNegative};
inline constexpr NumberKey decant_depth{"climate", "decant_depth",
                                        "the depth of supernatant water the decant leaves",
                                        Range::NonNegative};

// The keys of a load of the surcharge schedule (section "loads").
inline constexpr NumberKey load_at{"loads", "at", "time the surcharge of the step acts from",
                                   Range::Finite};
// The prefix load_ keeps these objects apart from begin, end and surcharge above, which share the
// namespace; the file itself writes the plain name in the second field.
inline constexpr NumberKey load_begin{"loads", "begin", "time the ramp begins", Range::Finite};
inline constexpr NumberKey load_end{"loads", "end", "time the ramp reaches its surcharge",
                                    Range::Finite};
inline constexpr NumberKey load_surcharge{"loads", "surcharge",
                                          "the stress on the surcharged top from then on",
                                          Range::NonNegative};

}  // namespace keys

}  // namespace slurox::case_file

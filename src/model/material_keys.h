/*
 * Adds the key records of the water, the materials with their two laws, and the deposited layers,
 * in a namespace of their own because C, D, GS, ME and height are already names in keys. They use
 * the same NumberKey and Range, so in_range and expected_number serve them unchanged. A range
 * judges one number, so the order within a table or between two keys is not held here. A new
 * record is known to find_case_key only once make_case_keys lists it.
 */
#pragma once
// The keys of a case of several materials: [water], [materials.NAME] with
// the inline tables of its laws, and the layers [[deposit]], with what each
// allows, for the reader and the check to say the same. Their section field
// is the kind of table they stand in; problems name the table itself
// ("materials.clay.compressibility").

#include <string_view>

#include "model/key_rules.h"

namespace slurox::case_file::material_keys {

// The counterpart of GW in [material], with the same range, but given once for the water and not
// with each material.
inline constexpr NumberKey unit_weight{"water", "unit_weight", "unit weight of water, GW",
                                       Range::Positive};

inline constexpr NumberKey GS{"materials", "GS", "specific gravity of the solids",
                              Range::AtLeastOne};
inline constexpr NumberKey preconsolidation{
    "materials", "preconsolidation",
    "the largest effective stress the soil carried before the run", Range::Positive};
// A ratio below 1 would put the largest stress carried under the initial one, so 1 is the least.
// With an initial stress of 20, an ocr of 1.5 stands for a largest stress of 30.
inline constexpr NumberKey ocr{"materials", "ocr",
                               "the largest effective stress carried before the run over the "
                               "initial one",
                               Range::AtLeastOne};
inline constexpr NumberKey ME{"materials", "ME",
                              "minimum void ratio: a cell of the material reaching it stops the run",
                              Range::Positive};

// compressibility = { law = "power", ... }
inline constexpr NumberKey A{"compressibility", "A",
                             "constant of the compression law e = A (sigma' + Z)^B",
                             Range::Positive};
// Being below 0 it is never 0, which the exponent 1/B in the formula of e0 relies on.
inline constexpr NumberKey B{"compressibility", "B", "exponent of the compression law",
                             Range::Negative};
inline constexpr NumberKey Z{"compressibility", "Z", "stress offset of the compression law",
                             Range::Positive};
inline constexpr NumberKey e0{"compressibility", "e0",
                              "void ratio at zero stress, which gives Z = (e0/A)^(1/B)",
                              Range::Positive};
// compressibility = { law = "log", ... }
inline constexpr NumberKey Cc{"compressibility", "Cc",
                              "compression index of the virgin line e = e_ref - Cc "
                              "log10(sigma'/stress_ref)",
                              Range::Positive};
inline constexpr NumberKey Cr{"compressibility", "Cr",
                              "index of unloading and reloading below the largest stress carried",
                              Range::Positive};
// With e_ref = 1.2, Cc = 0.5 and stress_ref = 10, the virgin line gives 1.2 - 0.5 * log10(10) =
// 0.7 at a stress of 100.
inline constexpr NumberKey compression_e_ref{"compressibility", "e_ref",
                                             "void ratio of the virgin line at stress_ref",
                                             Range::Positive};
// It divides the stress inside a logarithm, so zero or a negative value would leave the line
// undefined.
inline constexpr NumberKey stress_ref{"compressibility", "stress_ref",
                                      "stress of the virgin line at e_ref", Range::Positive};
// compressibility = { law = "table", ... }
inline constexpr NumberKey table_stress{"compressibility", "stress",
                                        "effective stresses of the table, ascending",
                                        Range::Positive};
// Each value belongs to the stress at the same position, so the two arrays go together entry by
// entry. The range covers the sign of each value, not the descending order.
inline constexpr NumberKey table_void_ratio{"compressibility", "void_ratio",
                                            "void ratios of the table at its stresses, descending",
                                            Range::Positive};

// permeability = { law = "power" | "carrier", ... }
inline constexpr NumberKey C{"permeability", "C",
                             "constant of the conductivity law k = C e^D (or C e^D / (1 + e)), a "
                             "velocity",
                             Range::Positive};
// The exponent serves both laws: with C = 2, D = 3 and e = 1 the power law gives 2, and the
// carrier form 2 / (1 + 1) = 1.
inline constexpr NumberKey D{"permeability", "D", "exponent of the conductivity law",
                             Range::Finite};
// permeability = { law = "log", ... }
inline constexpr NumberKey Ck{"permeability", "Ck",
                              "index of the conductivity law e - e_ref = Ck log10(k/k_ref)",
                              Range::Positive};
// Solved for k, the law is k = k_ref * 10^((e - e_ref)/Ck). With k_ref = 0.001, e_ref = 2 and Ck =
// 0.5, a void ratio of 1.5 gives 0.0001.
inline constexpr NumberKey k_ref{"permeability", "k_ref", "conductivity at e_ref, a velocity",
                                 Range::Positive};
inline constexpr NumberKey permeability_e_ref{"permeability", "e_ref",
                                              "void ratio of the conductivity k_ref",
                                              Range::Positive};
// permeability = { law = "table", ... }
inline constexpr NumberKey table_k_void_ratio{"permeability", "void_ratio",
                                              "void ratios of the table, ascending",
                                              Range::Positive};
// Both arrays of this table ascend, unlike those of the compression table, since conductivity
// grows with the void ratio while the void ratio falls with stress.
inline constexpr NumberKey table_conductivity{
    "permeability", "conductivity", "conductivities of the table at its void ratios, ascending",
    Range::Positive};

// [[deposit]]
inline constexpr NumberKey height{"deposit", "height", "initial height of the layer",
                                  Range::Positive};
// The name void_ratio also stands in "filling" and in both laws, where it is an array, so only the
// section tells this single number from the others.
inline constexpr NumberKey void_ratio{"deposit", "void_ratio",
                                      "uniform void ratio of a placed layer", Range::Positive};
// On a [[filling]] stage.
inline constexpr NumberKey stage_void_ratio{"filling", "void_ratio",
                                            "void ratio of the soil the stage places",
                                            Range::Positive};

}  // namespace slurox::case_file::material_keys

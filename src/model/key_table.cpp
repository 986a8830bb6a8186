/*
 * Builds one table of the keys of a case file and answers lookups, units and quantity words from
 * its entries. The small helpers turn a key record into an entry, make_case_keys lists the
 * entries, and case_keys keeps the list in a static vector built on the first call. key_names and
 * find_case_key scan that vector, so what they return follows its order and stays valid while the
 * program runs. The table is not changed once built.
 */
#include "model/key_table.h"

#include <algorithm>

#include "model/key_rules.h"
#include "model/material_keys.h"

namespace slurox::case_file {

namespace {

// Short names keep an entry of the list below on one line. N also serves keys that measure
// nothing, such as words, texts, integers and switches.
constexpr Quantity L = Quantity::Length;
constexpr Quantity S = Quantity::Stress;
constexpr Quantity T = Quantity::Time;
constexpr Quantity V = Quantity::Velocity;
constexpr Quantity N = Quantity::Dimensionless;

// The place follows from the section name alone, so the helpers need not be told it. A new array
// of tables or a new law has to be named here, or its keys count as those of a fixed section.
KeyPlace place_of(std::string_view section) {
  if (section == "filling" || section == "loads" || section == "deposit") {
    return KeyPlace::ArrayEntry;
  }
  if (section == "materials" || section == "compressibility" || section == "permeability") {
    return KeyPlace::MaterialLaw;
  }
  // This is the answer for any other name too, "water" among them, although its record comes from
  // material_keys.h.
  return KeyPlace::Section;
}

using Member = double& (*)(Case&);

// The entries of the kinds of key the reader reads: each takes its section,
// name, meaning and range from the key the reader and the check use.
CaseKey number(const NumberKey& key, Quantity quantity, Member member = nullptr) {
  // The values follow the order of CaseKey's members, and the false is per_quantity. Section, name
  // and meaning are all string views, so swapping two of them would still compile. A null member
  // marks an entry with no accessor; number_of calls the pointer without testing it, so a caller
  // has to test number first.
  return {key.section, key.name, place_of(key.section), quantity, false,
          expected_number(key.range), key.meaning, member};
}
// The last member is left out and so takes its default, null: an array has no single double that
// an accessor could refer to. For the key "every number above 0" the allowed text reads "an array
// of numbers, each a number > 0".
CaseKey numbers(const NumberKey& key, Quantity quantity) {
  return {key.section,
          key.name,
          place_of(key.section),
          quantity,
          false,
          "an array of numbers, each " + expected_number(key.range),
          key.meaning};
}
// The bounds are written into the allowed text, so the record of max_steps gives "an integer from
// 1 to 2147483647". The accessor stays null.
CaseKey integer(const IntegerKey& key) {
  return {key.section,
          key.name,
          place_of(key.section),
          N,
          false,
          "an integer from " + std::to_string(key.lowest) + " to " + std::to_string(key.highest),
          key.meaning};
}
CaseKey boolean(const SwitchKey& key) {
  return {key.section, key.name, place_of(key.section), N, false, "true or false", key.meaning};
}
// A word, a code, a text, an array of pairs or an inline table.
CaseKey other(std::string_view section, std::string_view name, std::string allowed,
              std::string_view doc, Quantity quantity = N) {
  // Only allowed is owned by the entry and can be moved in. Section, name and doc remain views, so
  // the arguments have to outlive the table, as the literals passed below do.
  return {section, name, place_of(section), quantity, false, std::move(allowed), doc};
}
// The entry is taken by value, changed and returned, so per can wrap a call of number without the
// other helpers needing a parameter for it.
CaseKey per(CaseKey key) {
  key.per_quantity = true;
  return key;
}

// The order of this list is what key_names returns, so an entry belongs among those of its
// section, at the place where the file writes it. An accessor is a lambda without captures, which
// converts to the plain function pointer of CaseKey. Those of crust and pond go through value(),
// which throws on an empty std::optional, so a caller has to know that the case has that section
// before it calls number_of. Keys such as surcharge and crest carry no accessor, and number_of
// must not be called on them.
std::vector<CaseKey> make_case_keys() {
  namespace mk = material_keys;
  // clang-format off
  return {
    number(keys::A1, N, [](Case& c) -> double& { return c.material.A1; }),
    number(keys::B1, N, [](Case& c) -> double& { return c.material.B1; }),
    number(keys::Z1, S, [](Case& c) -> double& { return c.material.Z1; }),
    number(keys::C, V, [](Case& c) -> double& { return c.material.C; }),
    number(keys::D, N, [](Case& c) -> double& { return c.material.D; }),
    number(keys::GS, N, [](Case& c) -> double& { return c.material.GS; }),
    number(keys::GW, Quantity::UnitWeight, [](Case& c) -> double& { return c.material.GW; }),

    number(keys::H0, L, [](Case& c) -> double& { return c.layer.H0; }),
    number(keys::ME, N, [](Case& c) -> double& { return c.layer.ME; }),

    other("boundaries", "top", "\"evaporation\", \"surcharge\" or a code 1, 2",
          "boundary condition at the top"),
    other("boundaries", "bottom",
          "\"impervious\", \"pressure-head\", \"pervious\", \"velocity\" or a code 1 to 4",
          "boundary condition at the bottom"),
    number(keys::surcharge, S),
    number(keys::evaporation_rate, V),
    number(keys::bottom_head, L),
    number(keys::bottom_velocity, V),

    number(keys::start, T, [](Case& c) -> double& { return c.times.start; }),
    number(keys::max_step, T, [](Case& c) -> double& { return c.times.max_step; }),
    numbers(keys::output, T),
    number(keys::every, T),
    number(keys::until, T),
    integer(keys::max_steps),

    other("paths", "desiccation", "\"yes\", \"no\" or a code 1, 2, 3 or above",
          "3-D desiccation of the surface"),
    other("paths", "staged_filling", "\"yes\", \"no\" or a code 1, 2", "staged filling on top"),
    number(keys::rate_tolerance, N),
    number(keys::iteration_tolerance, N),
    other("paths", "desiccation_answer", "\"yes\", \"no\" or a code 1, 2",
          "the desiccation code that replaces the one given"),

    number(keys::A2, N, [](Case& c) -> double& { return c.paths.crust.value().A2; }),
    number(keys::B2, N, [](Case& c) -> double& { return c.paths.crust.value().B2; }),
    number(keys::a, N, [](Case& c) -> double& { return c.paths.crust.value().a; }),
    per(number(keys::b, S, [](Case& c) -> double& { return c.paths.crust.value().b; })),
    number(keys::c, N, [](Case& c) -> double& { return c.paths.crust.value().c; }),
    number(keys::d, N, [](Case& c) -> double& { return c.paths.crust.value().d; }),
    number(keys::ETA, N, [](Case& c) -> double& { return c.paths.crust.value().ETA; }),
    number(keys::CV, N, [](Case& c) -> double& { return c.paths.crust.value().CV; }),

    other("numerics", "scheme", "\"legacy\", \"adaptive\"", "the numerical scheme of the run"),
    integer(keys::elements),
    number(keys::rtol, N, [](Case& c) -> double& { return c.numerics.rtol; }),
    number(keys::atol, N, [](Case& c) -> double& { return c.numerics.atol; }),
    boolean(keys::error_estimate),

    other("units", "length", "a text", "the unit of lengths, such as \"m\""),
    other("units", "stress", "a text", "the unit of stresses, such as \"kPa\""),
    other("units", "time", "a text", "the unit of times, such as \"day\""),
    other("units", "mass", "a text", "the unit of a pond's masses, such as \"t\""),

    other("continuation", "profile", "an array of [elevation, void ratio] pairs",
          "the column from the bottom up: elevation, void ratio e"),
    other("continuation", "continue_from", "a text", "folder of an earlier run"),

    other("pond", "area", "an array of [elevation, plan area] pairs",
          "the plan area of the basin against elevation"),
    number(keys::crest, L),
    number(keys::period, T, [](Case& c) -> double& { return c.pond.value().period; }),
    number(keys::water_density, Quantity::Density,
           [](Case& c) -> double& { return c.pond.value().water_density; }),

    other("climate", "series", "a text",
          "the climate file: columns time, rainfall, evaporation"),
    other("climate", "as", "\"rate\", \"total\"",
          "rates per time from each row, or totals per row since the row before"),
    number(keys::evaporation_factor, N),
    number(keys::decant_depth, L),

    number(mk::unit_weight, Quantity::UnitWeight),

    number(keys::begin, T),
    number(keys::end, T),
    number(keys::rate, V),
    number(keys::at, T),
    number(keys::height, L),
    number(keys::dry_mass_rate, Quantity::MassRate),
    number(keys::solids_content, N),
    other("filling", "material", "a text", "the name of the material the stage places"),
    number(mk::stage_void_ratio, N),

    number(keys::load_at, T),
    number(keys::load_begin, T),
    number(keys::load_end, T),
    number(keys::load_surcharge, S),

    other("deposit", "material", "a text", "the name of the layer's material in [materials]"),
    number(mk::height, L),
    other("deposit", "initial", "\"equilibrium\", \"placed\"", "the initial state of the layer"),
    number(mk::void_ratio, N),

    number(mk::GS, N),
    other("materials", "compressibility", "an inline table with law and its constants",
          "the compression law"),
    other("materials", "permeability", "an inline table with law and its constants",
          "the conductivity law"),
    number(mk::preconsolidation, S),
    number(mk::ocr, N),
    number(mk::ME, N),

    other("compressibility", "law", "\"power\", \"log\", \"table\"",
          "the family of the compression law"),
    number(mk::A, N),
    number(mk::B, N),
    number(mk::Z, S),
    number(mk::e0, N),
    number(mk::Cc, N),
    number(mk::Cr, N),
    number(mk::compression_e_ref, N),
    number(mk::stress_ref, S),
    numbers(mk::table_stress, S),
    numbers(mk::table_void_ratio, N),

    other("permeability", "law", "\"power\", \"carrier\", \"log\", \"table\"",
          "the family of the conductivity law"),
    number(mk::C, V),
    number(mk::D, N),
    number(mk::Ck, N),
    number(mk::k_ref, V),
    number(mk::permeability_e_ref, N),
    numbers(mk::table_k_void_ratio, N),
    numbers(mk::table_conductivity, V),
  };
  // clang-format on
}

}  // namespace

std::span<const CaseKey> case_keys() {
  // A local static is built on the first call, and the language guards that against two threads
  // entering at once. It also makes the table usable from the initialisers of other files,
  // whatever their order. The span returned looks into this vector, so it holds only as long as
  // nothing resizes it.
  static const std::vector<CaseKey> table = make_case_keys();
  return table;
}

// An unknown section gives an empty list, not an error. For "climate" the result is series, as,
// evaporation_factor, decant_depth.
std::vector<std::string_view> key_names(std::string_view section) {
  std::vector<std::string_view> names;
  for (const CaseKey& key : case_keys()) {
    // Views are compared by their characters, so text read from a file matches a literal, and
    // upper and lower case differ.
    if (key.section == section) names.push_back(key.name);
  }
  return names;
}

// The section is needed because names recur: "e_ref" is a key of both "compressibility" and
// "permeability". If a pair were listed twice, the first entry would be the one found.
const CaseKey* find_case_key(std::string_view section, std::string_view name) {
  const std::span<const CaseKey> all = case_keys();
  const auto found = std::find_if(all.begin(), all.end(), [&](const CaseKey& key) {
    return key.section == section && key.name == name;
  });
  // The pointer leads into the static table: the caller does not own it and may keep it. The end
  // has to be tested first, since it must not be dereferenced.
  return found == all.end() ? nullptr : &*found;
}

// These words name the kind of quantity whatever units the case uses; key_unit gives the unit
// itself.
std::string_view quantity_word(Quantity quantity) {
  switch (quantity) {
    case Quantity::Length: return "length";
    case Quantity::Stress: return "stress";
    case Quantity::Time: return "time";
    case Quantity::Velocity: return "length/time";
    case Quantity::UnitWeight: return "stress/length";
    case Quantity::Volume: return "volume";
    case Quantity::Mass: return "mass";
    case Quantity::Density: return "mass/volume";
    case Quantity::MassRate: return "mass/time";
    case Quantity::Dimensionless: break;
  }
  // Dimensionless ends here, together with any value outside the enumeration.
  return "-";
}

std::string key_unit(const Units& units, const CaseKey& key) {
  const std::string unit = unit_of(units, key.quantity);
  // The "1/" goes straight before the whole unit text, without brackets, so it suits a quantity
  // with a simple unit. The b of the crust, a stress, is the only entry marked this way.
  return key.per_quantity ? "1/" + unit : unit;
}

}  // namespace slurox::case_file

// The check of the materials and the deposit of a case.

#include "model/check_materials.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "adaptive/one_material.h"
#include "material/deposit_start.h"
#include "material/material_laws.h"
#include "model/case_problems.h"
#include "model/material_keys.h"
#include "model/number_text.h"

namespace slurox::case_file {

namespace {

namespace mk = material_keys;

// Far beyond the layers of a site's profile; each is found at rest by a
// quadrature of its own.
constexpr std::size_t kMostLayers = 100;
// The cells of the adaptive scheme's largest column.
constexpr std::size_t kMostCells = 20000;

bool is_bare_name(const std::string& name) {
  return !name.empty() &&
         name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-") ==
             std::string::npos;
}

// Runs the whole check for one case through run(), which calls the other methods in an order that
// lets the later ones rely on the earlier. The case and the problem list are held by reference and
// must outlive the object. before_ remembers how long the list was at construction, so the steps
// that need a faultless input can tell whether this check has added anything, whatever other
// checks found first.
class MaterialCheck {
 public:
  MaterialCheck(const Case& c, std::vector<CaseProblem>& problems)
      : c_(c), problems_(problems), before_(problems.size()) {}

  // Goes from what can be judged alone to what needs it: water and laws first, then the layers or
  // cells that evaluate those laws, then the stages, and last the stresses at the end of the run.
  // A case without named materials takes one_material_form() and nothing else.
  void run() {
    if (!c_.has_materials()) {
      one_material_form();
      return;
    }
    water();
    if (c_.materials.empty()) {
      problem("materials", "", "",
              "[[deposit]] needs the materials it names: give them as [materials.NAME]");
    }
    // Returns before any work per layer, so the cost of the quadratures stays bounded. Exactly 100
    // layers pass.
    if (c_.deposit.size() > kMostLayers) {
      problem("deposit", "", "",
              "[[deposit]] holds " + std::to_string(c_.deposit.size()) + " layers: at most " +
                  std::to_string(kMostLayers) + " are allowed");
      return;
    }
    if (c_.continued()) {
      continued_deposit();
    } else if (c_.deposit.empty()) {
      problem("deposit", "", "",
              "[materials] needs the layers of the deposit: give them as [[deposit]] from the "
              "base up");
    }
    bool laws_ok = true;
    // The call stands left of && so that it runs for each material even after one has failed; the
    // other way round, the first failure would hide the problems of the rest.
    for (const auto& [name, m] : c_.materials) laws_ok = material(name, m) && laws_ok;
    // The steps below evaluate the laws and weigh the soil against water, which has no meaning
    // with constants out of range or with no unit weight.
    if (!laws_ok || !water_ok_) return;
    if (c_.continued()) {
      continued_cells();
      stages();
      return;
    }
    layers();
    stages();
    // virgin_lines() dereferences the unit weight and looks materials up with at(), so it runs
    // only when this check has added no problem at all.
    if (problems_.size() == before_) virgin_lines();
  }

 private:
  void problem(std::string key, std::string value, const std::string& label,
               const std::string& tail) {
    problems_.push_back(unplaced_problem(std::move(key), std::move(value), label, tail));
  }

  // "[table] key = x is out of range: ..." for the key of a table; a layer
  // or a stage is labelled "deposit 2" and keyed "deposit[2]".
  bool number(const NumberKey& key, double x, const std::string& table) {
    return number(key, x, table, table);
  }
  // The label is what the user reads and the prefix is the key of the problem: layer 2 is "deposit
  // 2" in the one and "deposit[2]" in the other. The overload above uses one name for both, as a
  // plain table needs.
  bool number(const NumberKey& key, double x, const std::string& label, const std::string& prefix) {
    if (in_range(x, key.range)) return true;
    problem(prefix + "." + std::string(key.name), number_text(x),
            key_label(label, key.name) + " = " + number_text(x),
            " is out of range: expected " + expected_number(key.range) + " (" +
                std::string(key.meaning) + ")");
    return false;
  }

  // A table of two or more points, as many of each, every entry in range and
  // each key strictly ascending or descending as given.
  bool table(const NumberKey& x_key, const std::vector<double>& x, bool x_up,
             const NumberKey& y_key, const std::vector<double>& y, bool y_up,
             const std::string& table_name) {
    const auto label = [&](const NumberKey& key) { return key_label(table_name, key.name); };
    // Unequal lengths end the check here, since the entries could not be paired; 3 stresses with 2
    // void ratios give one problem and no verdicts on the entries.
    if (x.size() < 2 || x.size() != y.size()) {
      problem(table_name + "." + std::string(y_key.name), "", label(y_key),
              ": a table needs two or more points, as many " + std::string(x_key.name) +
                  " as " + std::string(y_key.name) + ", not " + std::to_string(x.size()) +
                  " and " + std::to_string(y.size()));
      return false;
    }
    bool ok = true;
    // Both columns go through the same loop, each with its own key and direction. The tuples hold
    // pointers, so the vectors are not copied.
    for (const auto& [key, values, up] :
         {std::tuple{&x_key, &x, x_up}, std::tuple{&y_key, &y, y_up}}) {
      for (std::size_t i = 0; i < values->size(); ++i) {
        const double v = (*values)[i];
        const std::string entry = "[" + std::to_string(i + 1) + "]";
        const std::string entry_key = table_name + "." + std::string(key->name) + entry;
        const std::string entry_label =
            label(*key) + ", entry " + std::to_string(i + 1) + " = " + number_text(v);
        // An entry gets one problem at most: its order is judged only when it is in range, and
        // only against a finite entry before it. For an ascending column 1, 10, 10 the third entry
        // is refused, because equal neighbours are not strictly rising.
        if (!in_range(v, key->range)) {
          problem(entry_key, number_text(v), entry_label,
                  " is out of range: expected " + expected_number(key->range) + " (" +
                      std::string(key->meaning) + ")");
          ok = false;
        } else if (i > 0 && std::isfinite((*values)[i - 1]) &&
                   !(up ? v > (*values)[i - 1] : v < (*values)[i - 1])) {
          problem(entry_key, number_text(v), entry_label,
                  std::string(" is not ") + (up ? "above" : "below") + " the entry before, " +
                      number_text((*values)[i - 1]) + ": the table is not monotone (" +
                      std::string(key->meaning) + ")");
          ok = false;
        }
      }
    }
    return ok;
  }

  // water_ok_ stays false when the section is missing or its value is out of range, and that makes
  // run() stop before the layers.
  void water() {
    if (!c_.water_unit_weight) {
      problem("water", "", "",
              "the section [water] is missing: a case of [materials] gives the unit weight of "
              "water of them all as [water] unit_weight");
      return;
    }
    water_ok_ = number(mk::unit_weight, *c_.water_unit_weight, "water");
  }

  // Judges the constants of the one law in use, and returns whether the law can be evaluated.
  // Constants of the other kinds are not looked at, so leftovers there raise no problem.
  bool compressibility(const CompressibilityLaw& law, const std::string& t) {
    switch (law.law) {
      case CompressibilityLaw::Kind::Power: {
        bool ok = number(mk::A, law.A, t) && number(mk::B, law.B, t);
        // A power law is closed by e0 when that is given and otherwise by Z, so just one of the
        // two is judged. The call stands before && ok and therefore runs even when A or B has
        // failed.
        ok = (law.e0 ? number(mk::e0, *law.e0, t) : number(mk::Z, law.Z, t)) && ok;
        if (!ok) return false;
        // Constants that are each in range can still combine to a void ratio at zero stress that
        // is infinite or not positive, so E0 is computed and judged as well. It is reported on A.
        // This comes after the range tests because E0 is worked out from those constants.
        const double E0 = material::Compressibility(law).zero_stress_void_ratio();
        if (!(std::isfinite(E0) && E0 > 0.0)) {
          problem(t + ".A", number_text(law.A), key_label(t, "A") + " = " + number_text(law.A),
                  ": the void ratio at zero stress E0 = " + number_text(E0) +
                      " is not a finite number > 0: expected constants that give one");
          return false;
        }
        return true;
      }
      case CompressibilityLaw::Kind::Log: {
        bool ok = number(mk::Cc, law.Cc, t);
        ok = number(mk::Cr, law.Cr, t) && ok;
        ok = number(mk::compression_e_ref, law.e_ref, t) && ok;
        return number(mk::stress_ref, law.stress_ref, t) && ok;
      }
      case CompressibilityLaw::Kind::Table:
        // The stress must rise and the void ratio fall from entry to entry: soil under more stress
        // is denser.
        return table(mk::table_stress, law.stress, true, mk::table_void_ratio, law.void_ratio,
                     false, t);
    }
    return false;
  }

  bool permeability(const PermeabilityLaw& law, const std::string& t) {
    switch (law.law) {
      case PermeabilityLaw::Kind::Power:
      // Both kinds are given by the same two constants. C is judged first and kept aside, so a
      // failure there does not stop D from being judged.
      case PermeabilityLaw::Kind::Carrier: {
        const bool C = number(mk::C, law.C, t);
        return number(mk::D, law.D, t) && C;
      }
      case PermeabilityLaw::Kind::Log: {
        bool ok = number(mk::Ck, law.Ck, t);
        ok = number(mk::k_ref, law.k_ref, t) && ok;
        return number(mk::permeability_e_ref, law.e_ref, t) && ok;
      }
      case PermeabilityLaw::Kind::Table:
        // Here both columns rise, since a looser soil lets more water through. The void ratio is
        // the first column, where in the compression table it is the second.
        return table(mk::table_k_void_ratio, law.void_ratio, true, mk::table_conductivity,
                     law.conductivity, true, t);
    }
    return false;
  }

  // Returns whether all parts of the material passed. Each part is called before && ok, so one
  // pass reports the problems of density, compression, permeability and stress history together.
  bool material(const std::string& name, const MaterialLaws& m) {
    const std::string t = "materials." + name;
    bool ok = true;
    if (!is_bare_name(name)) {
      problem(t, name, "[" + t + "]",
              ": a material's name is letters, digits, _ and -, so that a change names its "
              "constants as materials.NAME.KEY");
      ok = false;
    }
    ok = number(mk::GS, m.GS, t) && ok;
    ok = compressibility(m.compressibility, t + ".compressibility") && ok;
    ok = permeability(m.permeability, t + ".permeability") && ok;
    const bool log = m.compressibility.law == CompressibilityLaw::Kind::Log;
    // Both optional constants describe a largest past stress, which matters only to a law with a
    // separate unloading line. Under another law the mere presence of a value is the problem,
    // whatever its size; under the log law its range is judged.
    for (const auto& [key, value] : {std::pair{&mk::preconsolidation, m.preconsolidation},
                                     std::pair{&mk::ocr, m.ocr}}) {
      if (!value) continue;
      if (!log) {
        problem(t + "." + std::string(key->name), number_text(*value),
                key_label(t, key->name) + " = " + number_text(*value),
                ": only the log compression law unloads and reloads below the largest stress "
                "carried; a " + std::string(law_word(m.compressibility.law)) +
                    " law takes none");
        ok = false;
      } else {
        ok = number(*key, *value, t) && ok;
      }
    }
    // Each of the two fixes the largest past stress in its own way, so with both given there would
    // be two answers. Their ranges have been judged above by now, so this can come on top of those
    // problems.
    if (m.preconsolidation && m.ocr) {
      problem(t + ".ocr", number_text(*m.ocr), key_label(t, "ocr") + " = " + number_text(*m.ocr),
              ": give either preconsolidation or ocr (a ratio to the initial stress), not both");
      ok = false;
    }
    if (m.ME) ok = number(mk::ME, *m.ME, t) && ok;
    return ok;
  }

  // The words are string literals, so the returned view stays valid. Table leaves the switch and
  // takes the last return, which gives the function a value on every path.
  static std::string_view law_word(CompressibilityLaw::Kind kind) {
    switch (kind) {
      case CompressibilityLaw::Kind::Power: return "power";
      case CompressibilityLaw::Kind::Log: return "log";
      case CompressibilityLaw::Kind::Table: break;
    }
    return "table";
  }

  // Returns a pointer into the case's own map, or null after it has reported the unknown name and
  // listed the known ones. Callers must test for null and skip whatever needs the law.
  const MaterialLaws* named(const std::string& name, const std::string& key,
                            const std::string& label) {
    const auto found = c_.materials.find(name);
    if (found != c_.materials.end()) return &found->second;
    std::string known;
    for (const auto& [defined, m] : c_.materials) known += (known.empty() ? "" : ", ") + defined;
    problem(key, name, label + " = \"" + name + "\"",
            " is not a material of the case: expected one of " + known);
    return nullptr;
  }

  // The void ratio a layer or a stage places its soil at, as its law allows:
  // none given is a power law's E0, one above E0 is refused (the soil would
  // carry tension), and the laws without a zero-stress state need one.
  void placed(const MaterialLaws& m, std::optional<double> e, const NumberKey& key,
              const std::string& prefix, const std::string& section) {
    // A finite E0 shows that the law has a state at zero stress. Where E0 is infinite, the
    // comparison with it below can never be true, so such a law sets no upper limit on the void
    // ratio.
    const double E0 = material::Compressibility(m.compressibility).zero_stress_void_ratio();
    const std::string k = prefix + ".void_ratio";
    if (!e) {
      if (!std::isfinite(E0)) {
        problem(k, "", "[" + section + "]",
                " lacks the key void_ratio: a " +
                    std::string(law_word(m.compressibility.law)) +
                    " compression law has no void ratio at zero stress to place the soil at");
      }
      return;
    }
    if (!number(key, *e, section, prefix)) return;
    // The upper limit is inclusive and the lower one is not. With E0 = 2.7 and ME = 0.5, a void
    // ratio of 2.7 passes, 2.8 is refused for tension, and 0.5 itself is refused because the soil
    // must start above ME.
    if (*e > E0) {
      problem(k, number_text(*e), key_label(section, "void_ratio") + " = " + number_text(*e),
              " is above the void ratio at zero stress E0 = " + number_text(E0) +
                  ": the soil would carry tension");
    } else if (m.ME && !(*e > *m.ME)) {
      problem(k, number_text(*e), key_label(section, "void_ratio") + " = " + number_text(*e),
              " is not above the material's minimum void ratio ME = " + number_text(*m.ME) +
                  ", which stops the run");
    }
  }

  // Works in two passes. The first judges what each layer states by itself; the second needs the
  // stresses of the whole stack, as a layer at rest carries those above it, and runs only when the
  // first and all before it found nothing.
  void layers() {
    for (std::size_t i = 0; i < c_.deposit.size(); ++i) {
      const DepositLayer& layer = c_.deposit[i];
      const std::string n = std::to_string(i + 1);
      const std::string prefix = "deposit[" + n + "]", section = "deposit " + n;
      number(mk::height, layer.height, section, prefix);
      const MaterialLaws* m =
          named(layer.material, prefix + ".material", key_label(section, "material"));
      // Without a material there is no law to judge the void ratio by; named() has already
      // reported the name.
      if (!m) continue;
      if (layer.initial == DepositLayer::Initial::Placed) {
        placed(*m, layer.void_ratio, mk::void_ratio, prefix, section);
      } else if (layer.void_ratio) {
        problem(prefix + ".void_ratio", number_text(*layer.void_ratio),
                key_label(section, "void_ratio") + " = " + number_text(*layer.void_ratio),
                ": a layer in equilibrium takes its void ratios from its law at the stresses "
                "it carries (a uniform void ratio is initial = \"placed\")");
      }
      if (m->ocr && layer.initial == DepositLayer::Initial::Placed) {
        problem(prefix + ".initial", "placed", key_label(section, "initial") + " = \"placed\"",
                ": the material's ocr is a ratio to the stress of a layer at rest; a placed "
                "layer takes its largest stress as preconsolidation");
      }
    }
    // deposit_start() takes the whole case, so it is called only when heights, names, laws and
    // water have all passed. On this return starts_ stays empty.
    if (problems_.size() != before_) return;
    // The states of the layers at rest, from the top down.
    const std::vector<material::LayerStart> starts = material::deposit_start(c_);
    for (std::size_t i = 0; i < c_.deposit.size(); ++i) {
      const DepositLayer& layer = c_.deposit[i];
      // Placed layers had their void ratio judged in the first pass, so only those in equilibrium
      // are left to judge by their stresses.
      if (layer.initial != DepositLayer::Initial::Equilibrium) continue;
      const MaterialLaws& m = c_.materials.at(layer.material);
      const std::string n = std::to_string(i + 1);
      const material::LayerStart& s = starts[i];
      // Written as a negated comparison so that a NaN stress counts as none. It concerns laws
      // without a finite void ratio at zero stress, under a top that carries nothing.
      if (!(s.top_stress > 0.0) &&
          !std::isfinite(material::Compressibility(m.compressibility).zero_stress_void_ratio())) {
        problem("deposit[" + n + "].initial", "equilibrium",
                key_label("deposit " + n, "initial") + " = \"equilibrium\"",
                ": the layer's " + std::string(law_word(m.compressibility.law)) +
                    " law gives an infinite void ratio at zero stress, and its top carries "
                    "none: give a surcharge, or layers in equilibrium above it");
      } else if (!(s.bottom_void_ratio > 0.0) || !std::isfinite(s.solids)) {
        // The problem is put on the height because a thicker layer loads its own bottom more and
        // so lowers the void ratio there. The same holds for the ME case below.
        problem("deposit[" + n + "].height", number_text(layer.height),
                key_label("deposit " + n, "height") + " = " + number_text(layer.height),
                ": the layer's law gives no positive void ratio at the stress its bottom would "
                "carry at rest");
      } else if (m.ME && !(s.bottom_void_ratio > *m.ME)) {
        problem("deposit[" + n + "].height", number_text(layer.height),
                key_label("deposit " + n, "height") + " = " + number_text(layer.height),
                ": at rest the layer's bottom has the void ratio " +
                    number_text(s.bottom_void_ratio) + ", not above the material's ME = " +
                    number_text(*m.ME));
      }
    }
    // Kept for virgin_lines(), which needs the solids of each layer at the same index as in the
    // deposit.
    starts_ = starts;
  }

  // A deposit goes on from the cells an earlier run of a deposit ended with
  // (the column.csv of its folder): a profile of pairs gives no material of
  // its points, and the layers of a new deposit would be a second column.
  void continued_deposit() {
    // The three conditions here are independent, so each is reported by itself. None of them ends
    // the check: run() goes on to the laws afterwards.
    if (c_.continued_from.empty()) {
      problem("continuation.profile", "", "[continuation] profile",
              ": a deposit is continued from the folder of an earlier run of a deposit "
              "(continue_from), whose column.csv gives each cell's material, solids and largest "
              "stress: a profile of pairs gives no material of its points");
    }
    if (!c_.deposit.empty()) {
      problem("deposit", "", "[[deposit]]",
              ": a continued deposit is the column of the earlier run (its column.csv): give no "
              "[[deposit]] layers beside [continuation]");
    }
    if (c_.deposit_cells.size() > kMostCells) {
      problem("continuation.continue_from", c_.continued_from.string(),
              "[continuation] continue_from",
              ": the column holds " + std::to_string(c_.deposit_cells.size()) +
                  " cells: at most " + std::to_string(kMostCells) + " are run");
    }
  }

  // Stops at the first cell that fails, so a column of thousands of cells adds one problem at
  // most. Cells are counted from 1 at the base in the message.
  void continued_cells() {
    for (std::size_t i = 0; i < c_.deposit_cells.size(); ++i) {
      const DepositCell& cell = c_.deposit_cells[i];
      const std::string where = (c_.continued_from / "column.csv").string() + ", cell " +
                                std::to_string(i + 1) + " from the base";
      const std::string key = "continuation.continue_from";
      const std::string label = "[continuation] continue_from";
      const auto found = c_.materials.find(cell.material);
      if (found == c_.materials.end()) {
        problem(key, cell.material, label,
                ": " + where + " is of the material " + cell.material +
                    ", which the case does not define: give it as [materials." + cell.material +
                    "]");
        return;
      }
      // The negated comparisons refuse NaN along with values out of range. After them no term is
      // negative, so infinities cannot cancel in the sum, and one finiteness test serves all
      // three: solids 0.5, void ratio 1.2 and an infinite stress add up to infinity.
      if (!(cell.solids > 0.0) || !(cell.void_ratio > 0.0) || !(cell.largest_stress >= 0.0) ||
          !std::isfinite(cell.solids + cell.void_ratio + cell.largest_stress)) {
        problem(key, "", label,
                ": " + where + " has solids " + number_text(cell.solids) + ", void ratio " +
                    number_text(cell.void_ratio) + " and largest stress " +
                    number_text(cell.largest_stress) +
                    ": expected solids and a void ratio above 0, a largest stress of 0 or more");
        return;
      }
      if (found->second.ME && !(cell.void_ratio > *found->second.ME)) {
        problem(key, "", label,
                ": " + where + " has the void ratio " + number_text(cell.void_ratio) +
                    ", not above its material's ME = " + number_text(*found->second.ME));
        return;
      }
    }
  }

  // Used for new and continued deposits alike. Stages count from 1 in keys and labels, as layers
  // do.
  void stages() {
    for (std::size_t i = 0; i < c_.filling.size(); ++i) {
      const FillingStage& stage = c_.filling[i];
      // A pause places no soil and needs no material. One that names a material all the same is
      // judged like any other stage.
      if (stage.kind == FillingStage::Kind::Pause && stage.material.empty()) continue;
      const std::string n = std::to_string(i + 1);
      const std::string prefix = "filling[" + n + "]", section = "filling " + n;
      if (stage.material.empty()) {
        problem(prefix + ".material", "", "[" + section + "]",
                " lacks the key material: a stage of a case of [materials] names the material "
                "it places");
        continue;
      }
      const MaterialLaws* m = named(stage.material, prefix + ".material",
                                    key_label(section, "material"));
      // A stage by the dry tonne gives the void ratio of its slurry, which may
      // lie above E0: the water above it bleeds to the supernatant pond.
      if (m && stage.kind == FillingStage::Kind::DryMass) {
        if (stage.void_ratio) number(mk::stage_void_ratio, *stage.void_ratio, section, prefix);
      } else if (m) {
        // Soil placed by a stage obeys the same limits as a placed layer: not above E0, above ME,
        // and a stated void ratio where the law has no E0.
        placed(*m, stage.void_ratio, mk::stage_void_ratio, prefix, section);
      }
    }
  }

  // The largest stress of the run is at the base of the final column at rest:
  // the surcharge and the buoyant weight of all the solids, the deposit's and
  // the schedule's. A log law's virgin line must give a positive void ratio
  // down to the bottom of the lowest layer of its material.
  void virgin_lines() {
    // starts_ is indexed by layer below, so it must hold one entry for each layer of the deposit.
    if (starts_.size() != c_.deposit.size()) return;
    const double unit_weight = *c_.water_unit_weight;
    // Gathers the stress from the top down. It starts with the surcharge, which counts only when
    // the top boundary is of that kind, then takes on the stages and after them the layers.
    double above = c_.boundaries.top == TopBoundary::Surcharge ? c_.boundaries.surcharge : 0.0;
    for (const FillingStage& stage : c_.filling) {
      const auto found = c_.materials.find(stage.material);
      if (found == c_.materials.end()) continue;
      // The height a stage places holds water as well as solids, and dividing by 1 + e leaves the
      // height of the solids alone: 3 of height at a void ratio of 2 holds 3 / (1 + 2) = 1 of
      // solids, which is what the buoyant weight applies to.
      const double e = material::placed_void_ratio(found->second, stage.void_ratio);
      const double height =
          stage.kind == FillingStage::Kind::Rate ? stage.rate * (stage.end - stage.begin)
          : stage.kind == FillingStage::Kind::Layer ? stage.height
                                                    : 0.0;
      above += material::buoyant_weight(found->second, unit_weight) * height / (1.0 + e);
    }
    std::vector<bool> judged(c_.deposit.size(), false);
    // Counts down from the top layer to the base; testing k before the decrement keeps the
    // unsigned index from wrapping. For three layers k is 2, 1, 0.
    for (std::size_t k = c_.deposit.size(); k-- > 0;) {
      const MaterialLaws& m = c_.materials.at(c_.deposit[k].material);
      // The layer's own weight is added before it is judged, so the stress is the one at its
      // bottom. It must stay ahead of the continue below, or skipped layers would not weigh on
      // those beneath them.
      above += material::buoyant_weight(m, unit_weight) * starts_[k].solids;
      bool lowest = true;
      // The stress grows downwards, so a material is judged only at its lowest layer. In clay,
      // sand, clay from the base up, the upper clay is passed over because layer 0 is clay too.
      for (std::size_t j = 0; j < k; ++j) lowest = lowest && c_.deposit[j].material != c_.deposit[k].material;
      if (!lowest || m.compressibility.law != CompressibilityLaw::Kind::Log) continue;
      const CompressibilityLaw& law = m.compressibility;
      // The void ratio falls by Cc for each tenfold rise in stress above the reference. With e_ref
      // = 1, Cc = 0.5 and stress_ref = 1, a stress of 10 gives 0.5 and passes, while 100 gives 0
      // and is refused.
      const double e = law.e_ref - law.Cc * std::log10(above / law.stress_ref);
      if (!(e > 0.0)) {
        const std::string t = "materials." + c_.deposit[k].material + ".compressibility";
        problem(t + ".Cc", number_text(law.Cc), key_label(t, "Cc") + " = " + number_text(law.Cc),
                ": the virgin line gives the void ratio " + number_text(e) +
                    ", not above 0, at the stress " + number_text(above) +
                    " the material's lowest layer carries at the end of the run at rest");
      }
    }
  }

  // Without named materials the soil comes from the single material of the case. What belongs to
  // the other form, a material name or a void ratio on a stage, is refused, so that it is not
  // silently ignored.
  void one_material_form() {
    // A repeated unit weight is accepted when it equals GW exactly. The range is judged only when
    // the two agree or GW is not finite, so a value that differs is reported once, for the
    // difference.
    if (c_.water_unit_weight && std::isfinite(c_.material.GW) &&
        *c_.water_unit_weight != c_.material.GW) {
      problem("water.unit_weight", number_text(*c_.water_unit_weight),
              key_label("water", "unit_weight") + " = " + number_text(*c_.water_unit_weight),
              ": differs from [material] GW = " + number_text(c_.material.GW) +
                  ": the unit weight of water is given once");
    } else if (c_.water_unit_weight) {
      number(mk::unit_weight, *c_.water_unit_weight, "water");
    }
    for (std::size_t i = 0; i < c_.filling.size(); ++i) {
      const FillingStage& stage = c_.filling[i];
      const std::string n = std::to_string(i + 1);
      if (!stage.material.empty()) {
        problem("filling[" + n + "].material", stage.material,
                key_label("filling " + n, "material") + " = \"" + stage.material + "\"",
                ": names a material, and the case has none by name: give the soils as "
                "[materials.NAME] and the layers as [[deposit]]");
      }
      if (stage.void_ratio) {
        problem("filling[" + n + "].void_ratio", number_text(*stage.void_ratio),
                key_label("filling " + n, "void_ratio") + " = " + number_text(*stage.void_ratio),
                ": the one-material form places its soil at E0: a stage at another void ratio "
                "needs the soils as [materials.NAME] and the layers as [[deposit]]");
      }
    }
  }

  const Case& c_;
  std::vector<CaseProblem>& problems_;
  // Starts false, so a case whose water was never judged cannot pass as having a valid unit
  // weight.
  bool water_ok_ = false;
  std::size_t before_;  // the problems found before this check
  std::vector<material::LayerStart> starts_;
};

}  // namespace

void check_materials(const Case& c, std::vector<CaseProblem>& problems) {
  MaterialCheck(c, problems).run();
}

// Returns nothing when the legacy scheme can take the case, and otherwise the text of the refusal.
// A case without named materials is accepted at once, since it is already in the one-material
// form.
std::optional<std::string> legacy_material_refusal(const Case& c) {
  if (!c.has_materials()) return std::nullopt;
  std::string reason;
  if (adaptive::as_one_material(c, reason)) return std::nullopt;
  // The text up to and including the first "; " is dropped, because this function writes its own
  // opening. A reason "a; b" is quoted as "b", and one without the separator is quoted whole.
  const std::size_t cut = reason.find("; ");
  return "the legacy scheme runs one soil of the power laws in one layer placed at its E0 (as "
         "[material] and [layer] give it): " +
         (cut == std::string::npos ? reason : reason.substr(cut + 2)) +
         ", and such a deposit runs with [numerics] scheme = \"adaptive\"";
}

}  // namespace slurox::case_file

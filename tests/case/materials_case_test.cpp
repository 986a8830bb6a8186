// A case of named materials and a deposit of layers: read, written back and
// changed by dotted names, run as the one soil it may be, and every refusal
// placed at its key and line.

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "slurox/case.hpp"
#include "slurox/run_options.hpp"

namespace slurox {
namespace {

// One key a line, so that a test can name the line it changes.
std::vector<std::string> deposit_lines() {
  // The numbers at the right are a contract with the tests: an edit names its line by them, and
  // the refusal table expects problems at them. A key added or removed here moves every number
  // after it, including 20, the line at which the added text begins.
  return {
      "[water]",                                                         // 1
      "unit_weight = 9.81",                                              // 2
      "[materials.tailings]",                                            // 3
      "GS = 2.65",                                                       // 4
      "compressibility = { law = \"power\", A = 5.0, B = -0.2, Z = 0.1 }",  // 5
      "permeability = { law = \"power\", C = 1.0e-5, D = 4.0 }",         // 6
      "[[deposit]]",                                                     // 7
      "material = \"tailings\"",                                         // 8
      "height = 10.0",                                                   // 9
      "initial = \"placed\"",                                            // 10
      "[boundaries]",                                                    // 11
      "top = \"surcharge\"",                                             // 12
      "bottom = \"impervious\"",                                         // 13
      "[time]",                                                          // 14
      "max_step = 5.0",                                                  // 15
      "output = [10.0, 30.0]",                                           // 16
      "[numerics]",                                                      // 17
      "scheme = \"adaptive\"",                                           // 18
      "elements = 40",                                                   // 19
  };
}

// The lines with some replaced (from 1) and more added at the end.
std::string deposit_text(std::initializer_list<std::pair<std::size_t, std::string>> edits = {},
                         std::initializer_list<std::string> added = {}) {
  std::vector<std::string> lines = deposit_lines();
  // Numbers must lie in 1 to 19, as the index is not checked. An edit picks an entry of the list,
  // not a line of the final text, so a replacement holding "\n" does not move the other edits: {4,
  // "GS = 2.65\nME = 0.5"} still lets {18, ...} replace the scheme. It does push the later lines
  // of the text down by one. An empty replacement leaves a blank line and keeps the numbering.
  for (const auto& [number, text] : edits) lines[number - 1] = text;
  lines.insert(lines.end(), added.begin(), added.end());
  std::string text;
  // Every line gets its newline, the last one too, so the line number a refusal gives can be
  // counted straight from the entries and the newlines inside them.
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The soil, height, boundaries, times and numerics of deposit_lines in the one-material form. The
// tests compare runs of the two for exact equality, so a number changed in one must be changed in
// the other.
Case one_soil() {
  Case c;
  // Filled by position: the two compression constants and Z, then C and D, then GS and the unit
  // weight of water. The deposit gives the same seven under [water] and [materials.tailings].
  c.material = {5.0, -0.2, 0.1, 1.0e-5, 4.0, 2.65, 9.81};
  // The second number is the layer's ME. The deposit's text has no such key, so the tests that
  // compare runs add ME = 0.5 to its material.
  c.layer = {10.0, 0.5};
  c.boundaries.top = TopBoundary::Surcharge;
  c.boundaries.bottom = BottomBoundary::Impervious;
  c.times.max_step = 5.0;
  c.times.output = {10.0, 30.0};
  c.numerics.scheme = Scheme::Adaptive;
  c.numerics.elements = 40;
  return c;
}

// Reads a deposit with one filling stage, checks the fields one by one, then writes the case and
// reads it again. The field checks are needed beside the round trip, which would also pass if a
// key were dropped on both ways.
TEST(MaterialsCase, ReadsTheDepositAndWritesItBack) {
  const Case c = parse_case(deposit_text({{10, "initial = \"placed\""}},
                                         {"[[filling]]", "begin = 0.0", "end = 100.0",
                                          "rate = 0.01", "material = \"tailings\""}),
                            "case.toml");
  ASSERT_EQ(c.materials.size(), 1u);
  const MaterialLaws& m = c.materials.at("tailings");
  EXPECT_EQ(m.GS, 2.65);
  EXPECT_EQ(m.compressibility.law, CompressibilityLaw::Kind::Power);
  EXPECT_EQ(m.compressibility.B, -0.2);
  EXPECT_EQ(m.permeability.C, 1.0e-5);
  EXPECT_EQ(c.water_unit_weight, 9.81);
  // An assertion that stops the test, as the lines below index the first element and that is
  // undefined on an empty vector.
  ASSERT_EQ(c.deposit.size(), 1u);
  EXPECT_EQ(c.deposit[0].material, "tailings");
  EXPECT_EQ(c.deposit[0].height, 10.0);
  EXPECT_EQ(c.deposit[0].initial, DepositLayer::Initial::Placed);
  ASSERT_EQ(c.filling.size(), 1u);
  EXPECT_EQ(c.filling[0].material, "tailings");
  // The two reads are given different file names, so the cases can be equal only if the name is no
  // part of what is compared.
  EXPECT_EQ(parse_case(case_toml(c), "again.toml"), c);
}

// Every law family and the optional keys go through the writer and back, as
// text and as a table (with_changes of nothing).
TEST(MaterialsCase, EveryLawWrittenReadsBackAsItself) {
  Case c = parse_case(deposit_text(), "case.toml");
  MaterialLaws& m = c.materials.at("tailings");
  // Z goes to zero before e0 is given because the two exclude each other: a power law with both is
  // refused on reading.
  m.compressibility.Z = 0.0;
  m.compressibility.e0 = 7.5;
  m.ME = 0.3;
  const Case with_e0 = parse_case(case_toml(c), "e0.toml");
  EXPECT_EQ(with_e0, c);
  EXPECT_EQ(with_changes(c, {}), c);
  // A table law: its arrays keep every digit.
  m.permeability.law = PermeabilityLaw::Kind::Table;
  // The power law's constants are cleared so that they cannot make this law differ from the table
  // law read back.
  m.permeability.C = m.permeability.D = 0.0;
  m.permeability.void_ratio = {0.5, 3.6, 5.5, 8.0};
  // A third of 1e-4 has no short decimal form. The exact comparison below therefore fails if the
  // writer rounds to fewer digits than a double needs.
  m.permeability.conductivity = {1e-9, 1e-5, 1.0 / 3.0 * 1e-4, 1e-3};
  const std::string text = case_toml(c);
  EXPECT_NE(text.find("permeability = { law = \"table\", void_ratio = [0.5, 3.6, 5.5, 8.0]"),
            std::string::npos)
      << text;
  EXPECT_EQ(parse_case(text, "table.toml"), c);
  // A log law with its preconsolidation, on a layer in equilibrium under a
  // surcharge.
  m.compressibility = CompressibilityLaw{};
  // The law was just replaced by a fresh one, which drops the power constants and e0 set above, so
  // only the log law's own constants are set from here.
  m.compressibility.law = CompressibilityLaw::Kind::Log;
  m.compressibility.Cc = 1.0;
  m.compressibility.Cr = 0.1;
  m.compressibility.e_ref = 2.7;
  m.compressibility.stress_ref = 40.0;
  // Allowed only now that the law is the log one: with a power law this key is refused, and so is
  // giving ocr beside it.
  m.preconsolidation = 200.52773;
  m.ME = std::nullopt;
  c.deposit[0].initial = DepositLayer::Initial::Equilibrium;
  // The log law has an infinite void ratio at zero stress, so a layer in equilibrium needs a load
  // on its top face. Without the surcharge the written case would be refused when read.
  c.boundaries.surcharge = 40.0;
  EXPECT_EQ(parse_case(case_toml(c), "log.toml"), c);
}

TEST(MaterialsCase, ChangesNameConstantsByDottedNames) {
  const Case base = parse_case(deposit_text(), "case.toml");
  const Case changed = with_changes(base, {{"materials.tailings.C", 2.0e-5},
                                           {"materials.tailings.B", -0.25},
                                           {"deposit.1.height", 8.0}});
  EXPECT_EQ(changed.materials.at("tailings").permeability.C, 2.0e-5);
  EXPECT_EQ(changed.materials.at("tailings").compressibility.B, -0.25);
  EXPECT_EQ(changed.deposit[0].height, 8.0);
  // The long names say the same.
  EXPECT_EQ(with_changes(base, {{"materials.tailings.permeability.C", 2.0e-5},
                                {"materials.tailings.compressibility.B", -0.25},
                                {"deposit[1].height", 8.0}}),
            changed);

  // A constant both laws have must name its law; a material not there is
  // not made by a change of one of its constants.
  Case two_logs = base;
  // Both laws of this material are log laws, and each has an e_ref. That makes
  // materials.marine.e_ref ambiguous, while Cc or Ck would still name one constant.
  MaterialLaws marine;
  marine.GS = 2.78;
  marine.compressibility.law = CompressibilityLaw::Kind::Log;
  marine.compressibility.Cc = 1.0;
  marine.compressibility.Cr = 0.1;
  marine.compressibility.e_ref = 2.7;
  marine.compressibility.stress_ref = 40.0;
  marine.permeability.law = PermeabilityLaw::Kind::Log;
  marine.permeability.Ck = 1.3;
  marine.permeability.k_ref = 1.728e-3;
  marine.permeability.e_ref = 4.3;
  two_logs.materials["marine"] = marine;
  // Three ways a name can fail: it fits two constants, its material does not exist, or it names no
  // material at all. The value sent with each is the same, as the name alone must cause the
  // refusal.
  const struct {
    std::string key;
    std::string fragment;
  } refused[] = {
      {"materials.marine.e_ref", "names a constant of both laws"},
      {"materials.clay.Cc", "has no material clay"},
      {"materials.C", "names no constant of a material"},
  };
  for (const auto& r : refused) {
    try {
      (void)with_changes(two_logs, {{r.key, 3.0}});
      // Records the failure without leaving the loop, so the remaining keys are still tried.
      ADD_FAILURE() << r.key << " was accepted";
    } catch (const CaseError& error) {
      // The problem carries the key just as the caller wrote it.
      EXPECT_EQ(error.problems().front().key, r.key);
      EXPECT_NE(std::string(error.what()).find(r.fragment), std::string::npos) << error.what();
    }
  }
}

// The deposit of one power-law soil placed at E0 is the case of one material:
// the same run to the last digit.
TEST(MaterialsCase, OneSoilDepositRunsAsTheOneMaterialCase) {
  const Result deposit = run(parse_case(deposit_text({{4, "GS = 2.65\nME = 0.5"}}), "case.toml"));
  const Result one = run(one_soil());
  ASSERT_EQ(deposit.summary.status, 0) << deposit.message;
  ASSERT_EQ(deposit.outputs.size(), one.outputs.size());
  EXPECT_EQ(deposit.summary.final_height, one.summary.final_height);
  // Guards the equalities around it, which two runs that both did nothing would also satisfy.
  EXPECT_LT(deposit.summary.final_height, 10.0);  // it settled
  for (std::size_t k = 0; k < one.outputs.size(); ++k) {
    EXPECT_EQ(deposit.outputs[k].void_ratio, one.outputs[k].void_ratio) << k;
  }
}

// A foundation clay under the tailings: the run reports each face with the
// solids of its own soil, and the water it expels as its settlement.
TEST(MaterialsCase, TwoSoilsRunWithTheirOwnSolids) {
  const Case c = parse_case(
      deposit_text({{7, "[[deposit]]\nmaterial = \"clay\"\nheight = 3.0\ninitial = "
                        "\"equilibrium\"\n[[deposit]]"}},
                   {"[materials.clay]", "GS = 2.70",
                    "compressibility = { law = \"power\", A = 2.2, B = -0.12, Z = 2.0 }",
                    "permeability = { law = \"carrier\", C = 3.0e-5, D = 4.5 }"}),
      "two.toml");
  const Result r = run(c);
  ASSERT_EQ(r.summary.status, 0) << r.message;
  // The first output is the state at the start, before the first requested time of 10.0, which is
  // why its height can be checked against the full 13.0.
  const Profile& start = r.outputs.front();
  // Faces from the top down: the top face is of the tailings, the base of the clay.
  const double e_top = start.void_ratio.front(), e_base = start.void_ratio.back();
  // Solids by mass in a saturated soil: GS of solids to e of water. With GS = 2.65, a void ratio
  // of 7.95 would give 2.65 / 10.6 = 0.25. Using the other soil's GS would show up here.
  EXPECT_DOUBLE_EQ(start.solid_content.front(), 2.65 / (2.65 + e_top));
  EXPECT_DOUBLE_EQ(start.solid_content.back(), 2.70 / (2.70 + e_base));
  EXPECT_NEAR(start.elevation.front(), 13.0, 1e-9);
  const double settled = 13.0 - r.summary.final_height;
  EXPECT_GT(settled, 0.0);
  // With the pores full of water, the height lost equals the water expelled per unit area. The
  // tolerance is relative to the starting height, about 1.3e-8.
  EXPECT_NEAR(settled, r.summary.top_outflow + r.summary.bottom_outflow, 1e-9 * 13.0);
}

// On the legacy scheme too the deposit of one power-law soil at E0 is the
// case of one material.
TEST(MaterialsCase, OneSoilDepositRunsOnTheLegacyScheme) {
  Case deposit = parse_case(deposit_text({{4, "GS = 2.65\nME = 0.5"}, {18, "scheme = \"legacy\""}}),
                            "legacy.toml");
  Case one = one_soil();
  // Both cases get the same default numerics, dropping the 40 elements, so that a difference
  // between the runs can come only from the form the soil is given in.
  one.numerics = Numerics{};
  deposit.numerics = Numerics{};
  const Result a = run(deposit);
  const Result b = run(one);
  ASSERT_EQ(a.summary.status, 0) << a.message;
  EXPECT_EQ(a.summary.final_height, b.summary.final_height);
  ASSERT_EQ(a.outputs.size(), b.outputs.size());
  EXPECT_EQ(a.outputs.back().void_ratio, b.outputs.back().void_ratio);
}

// With [water] given, the writer leaves GW out and the reader fills the material's value from
// [water], so the case comes back equal. Setting GW to 10.0 against 9.81 then makes the two
// disagree, and the check reports it at the [water] key.
TEST(MaterialsCase, WaterGivesTheUnitWeightOfTheOneMaterialForm) {
  Case c = one_soil();
  c.water_unit_weight = 9.81;
  std::string text = case_toml(c);
  EXPECT_EQ(text.find("GW"), std::string::npos) << text;
  EXPECT_EQ(parse_case(text, "water.toml"), c);
  c.material.GW = 10.0;
  const std::vector<CaseProblem> problems = check_case(c);
  ASSERT_FALSE(problems.empty());
  EXPECT_EQ(problems.front().key, "water.unit_weight");
}

// Each refusal with its key, its line and what it says.
TEST(MaterialsCase, RefusalsArePlacedAtTheirKeys) {
  const std::string log_law =
      "compressibility = { law = \"log\", Cc = 1.0, Cr = 0.1, e_ref = 2.7, stress_ref = 40.0 }";
  const std::vector<std::string> stage = {"[[filling]]", "begin = 0.0", "end = 100.0",
                                          "rate = 0.01"};
  // The line is counted in the edited text. A key that is present is reported at its own line, a
  // missing one at its table's header (7 for the void ratio the layer lacks, 20 for an added
  // stage), and a missing table at 0. Layers, stages and array entries in the keys count from 1.
  const struct Row {
    std::string name;
    std::string text;
    std::string key;
    std::int32_t line;
    std::string fragment;
  } rows[] = {
      {"an undefined material of a layer", deposit_text({{8, "material = \"sand\""}}),
       "deposit[1].material", 8, "not a material of the case: expected one of tailings"},
      {"an undefined material of a stage",
       deposit_text({}, {"[[filling]]", "begin = 0.0", "end = 100.0", "rate = 0.01",
                         "material = \"sand\""}),
       "filling[1].material", 24, "not a material of the case"},
      {"a stage without its material",
       deposit_text({}, {"[[filling]]", "begin = 0.0", "end = 100.0", "rate = 0.01"}),
       "filling[1].material", 20, "names the material it places"},
      {"a compressibility table not monotone",
       deposit_text({{5, "compressibility = { law = \"table\", stress = [0.1, 1.0, 0.5], "
                         "void_ratio = [8.0, 5.5, 3.6] }"}}),
       "materials.tailings.compressibility.stress[3]", 5, "not monotone"},
      {"a conductivity table not monotone",
       deposit_text({{6, "permeability = { law = \"table\", void_ratio = [2.4, 3.6], "
                         "conductivity = [1e-5, 1e-6] }"}}),
       "materials.tailings.permeability.conductivity[2]", 6, "not monotone"},
      {"a table of unequal lengths",
       deposit_text({{6, "permeability = { law = \"table\", void_ratio = [2.4, 3.6, 4.0], "
                         "conductivity = [1e-6, 1e-5] }"}}),
       "materials.tailings.permeability.conductivity", 6, "as many void_ratio as conductivity"},
      {"a log law in equilibrium under no stress",
       deposit_text({{5, log_law}, {10, "initial = \"equilibrium\""}}), "deposit[1].initial", 10,
       "infinite void ratio at zero stress"},
      {"a log law placed without its void ratio", deposit_text({{5, log_law}}),
       "deposit[1].void_ratio", 7, "lacks the key void_ratio"},
      {"a virgin line below zero within the run",
       deposit_text({{5, "compressibility = { law = \"log\", Cc = 1.0, Cr = 0.1, e_ref = 0.5, "
                         "stress_ref = 40.0 }"},
                     {10, "void_ratio = 0.45"},
                     {12, "top = \"surcharge\"\nsurcharge = 200.0"}}),
       "materials.tailings.compressibility.Cc", 5, "virgin line gives the void ratio"},
      {"a placed void ratio above E0", deposit_text({{10, "void_ratio = 9.0"}}),
       "deposit[1].void_ratio", 10, "above the void ratio at zero stress"},
      {"an equilibrium layer given a void ratio",
       deposit_text({{10, "initial = \"equilibrium\"\nvoid_ratio = 4.0"}}), "deposit[1].void_ratio",
       11, "takes its void ratios from its law"},
      {"a preconsolidation of a power law", deposit_text({{4, "GS = 2.65\npreconsolidation = 10.0"}}),
       "materials.tailings.preconsolidation", 5, "only the log compression law"},
      {"both preconsolidation and ocr",
       deposit_text({{5, log_law + "\npreconsolidation = 50.0\nocr = 2.0"}, {10, "void_ratio = 2.5"}}),
       "materials.tailings.ocr", 7, "not both"},
      {"an unknown law", deposit_text({{6, "permeability = { law = \"cubic\", C = 1.0 }"}}),
       "materials.tailings.permeability.law", 6, "is not known"},
      {"Z and e0 both",
       deposit_text({{5, "compressibility = { law = \"power\", A = 5.0, B = -0.2, Z = 0.1, "
                         "e0 = 7.0 }"}}),
       "materials.tailings.compressibility.Z", 5, "not both"},
      {"the one-material form beside the materials",
       deposit_text({}, {"[layer]", "H0 = 10.0", "ME = 0.5"}), "layer", 20,
       "is the one-material form"},
      {"no [water]", deposit_text({{1, ""}, {2, ""}}), "water", 0, "[water] is missing"},
      {"a deposit of two layers continued from a profile",
       deposit_text({}, {"[[deposit]]", "material = \"tailings\"", "height = 2.0",
                         "[continuation]", "profile = [[0.0, 5.0], [2.0, 6.0]]"}),
       "continuation.profile", 24, "a profile of pairs gives no material of its points"},
      {"a deposit of two layers on the legacy scheme",
       deposit_text({{18, "scheme = \"legacy\""}},
                    {"[[deposit]]", "material = \"tailings\"", "height = 2.0"}),
       "numerics.scheme", 18, "runs one soil of the power laws in one layer placed at its E0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      (void)parse_case(row.text, "case.toml");
      ADD_FAILURE() << "accepted:\n" << row.text;
    } catch (const CaseError& error) {
      // One text may raise several problems in any order, so all are searched. Every problem at
      // the expected key must have the right line and wording, and the flag catches a refusal made
      // only for other reasons.
      bool found = false;
      for (const CaseProblem& p : error.problems()) {
        if (p.key != row.key) continue;
        found = true;
        EXPECT_EQ(p.line, row.line) << p.text;
        EXPECT_NE(p.text.find(row.fragment), std::string::npos) << p.text;
      }
      EXPECT_TRUE(found) << "no problem of " << row.key << "; first: " << error.what();
    }
  }
}

}  // namespace
}  // namespace slurox

// The table of the keys of a case file: each number it reaches through a
// member of the case is the number the reader reads at that key, in every
// example; each section's keys are those the reader knows in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include <toml++/toml.h>

#include "model/key_table.h"
#include "slurox/case.hpp"

namespace slurox {
namespace {

using case_file::CaseKey;

TEST(KeyTable, EachMemberIsTheNumberTheReaderReadsAtItsKey) {
  std::size_t compared = 0;
  std::set<std::string> reached;
  for (const auto& entry : std::filesystem::directory_iterator(SLUROX_EXAMPLES_DIR)) {
    if (entry.path().extension() != ".toml") continue;
    const toml::table file = toml::parse_file(entry.path().string());
    const Case c = read_case(entry.path());
    for (const CaseKey& key : case_file::case_keys()) {
      if (!key.number) continue;
      const std::optional<double> given = file[key.section][key.name].value<double>();
      if (!given) continue;
      EXPECT_EQ(key.number_of(c), *given)
          << entry.path().filename() << ": " << key.section << "." << key.name;
      reached.insert(std::string(key.section) + "." + std::string(key.name));
      ++compared;
    }
  }
  EXPECT_GE(compared, 30u);
  // The examples give every key that has a member but the tolerances of the
  // adaptive scheme, compared below.
  for (const CaseKey& key : case_file::case_keys()) {
    const std::string name = std::string(key.section) + "." + std::string(key.name);
    if (key.number && key.section != "numerics") {
      EXPECT_TRUE(reached.count(name)) << name;
    }
  }
}

// A member set through the table is the one written and read back at its
// key: where the writer names the members itself (the times, the
// tolerances, the pond), this is how two members of a section mixed up in
// the table show, as no example gives the tolerances.
TEST(KeyTable, AMemberSetThroughTheTableIsReadBackAtItsKey) {
  Case c = parse_case(
      "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1e-5\nD = 4.0\nGS = 2.65\nGW = 9.81\n"
      "[layer]\nH0 = 1.0\nME = 0.5\n[boundaries]\ntop = \"evaporation\"\nbottom = \"impervious\"\n"
      "[time]\nmax_step = 1.0\noutput = [10.0]\n[paths]\ndesiccation = \"yes\"\n"
      "[crust]\nA2 = 4.0\nB2 = -0.25\na = 0.4\nb = 0.05\nc = 1.1\nd = 0.6\nETA = 0.2\nCV = 0.1\n"
      "[numerics]\nrtol = 1e-6\natol = 1e-10\n"
      "[pond]\narea = [[0.0, 100.0], [5.0, 120.0]]\nperiod = 30.0\n",
      "keys");
  double value = 1.0;
  for (const CaseKey& key : case_file::case_keys()) {
    // A distinct value each, a little above the number given, so that the
    // case stays one the reader takes.
    if (key.number) key.number(c) *= 1.0 + (value += 1.0) * 1e-3;
  }
  const Case read = parse_case(case_toml(c), "written");
  const toml::table written = toml::parse(case_toml(c));
  std::size_t compared = 0;
  for (const CaseKey& key : case_file::case_keys()) {
    if (!key.number) continue;
    EXPECT_EQ(key.number_of(read), key.number_of(c)) << key.section << "." << key.name;
    if (const auto x = written[key.section][key.name].value<double>()) {
      EXPECT_EQ(*x, key.number_of(c)) << key.section << "." << key.name;
      ++compared;
    }
  }
  EXPECT_GE(compared, 21u);
}

TEST(KeyTable, EachKeyIsOnceInTheTableAndSaysWhatItAllows) {
  std::set<std::pair<std::string_view, std::string_view>> seen;
  for (const CaseKey& key : case_file::case_keys()) {
    EXPECT_TRUE(seen.insert({key.section, key.name}).second) << key.section << "." << key.name;
    EXPECT_FALSE(key.allowed.empty()) << key.section << "." << key.name;
    EXPECT_FALSE(key.doc.empty()) << key.section << "." << key.name;
    EXPECT_EQ(case_file::find_case_key(key.section, key.name), &key);
  }
  EXPECT_EQ(case_file::find_case_key("material", "A2"), nullptr);
}

// The reader refuses a key of a section that the table does not list in
// it, naming the table's keys.
TEST(KeyTable, TheReaderKnowsTheKeysOfTheTableInEachSection) {
  try {
    parse_case("[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1e-5\nD = 4.0\nGS = 2.65\n"
               "GW = 9.81\nH0 = 1.0\n[layer]\nH0 = 1.0\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\n"
               "bottom = \"impervious\"\n[time]\nmax_step = 1.0\noutput = [10.0]\n",
               "keys");
    FAIL() << "H0 in [material] was taken";
  } catch (const CaseError& error) {
    std::string expected = "unknown key \"H0\" in [material]: expected ";
    for (std::string_view name : case_file::key_names("material")) {
      expected += std::string(name) + (name == "GW" ? "" : ", ");
    }
    EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace slurox

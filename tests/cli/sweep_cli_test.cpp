// `slurox sweep` as a user runs it: a sweep of three cases, one of them
// refused, whose rows hold what `slurox run` of each case writes in its
// summary.json, and whose case folders hold the same files; a folder that
// holds a sweep; a sweep file with problems, which writes nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/program_folder.h"

namespace {

namespace fs = std::filesystem;

std::string case_text(const std::string& C) {
  return "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = " + C +
         "\nD = 4.0\nGS = 2.65\nGW = 9.81\n"
         "[layer]\nH0 = 1.0\nME = 0.5\n"
         "[boundaries]\ntop = \"surcharge\"\nbottom = \"pervious\"\n"
         "[time]\nmax_step = 1.0\noutput = [1.0, 5.0, 20.0]\n"
         // A sweep's runs make no error estimate unless asked, a single run
         // does: the case says, so that a run of it matches the sweep's.
         "[numerics]\nerror_estimate = false\n";
}

constexpr const char* kSweep =
    "# three values of C, the second refused\n"
    "case = \"base/case.toml\"\n"
    "[vary]\n"
    "\"material.C\" = [1e-5, -1.0, 3e-5]\n";

// The fields of a CSV line, quotes undone.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

class SweepCli : public slurox::test::ProgramFolder {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "base");
    write(dir_ / "base" / "case.toml", case_text("1.0e-5"));
    write(dir_ / "sweep.toml", kSweep);
  }

  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  std::vector<std::vector<std::string>> csv(const fs::path& path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(read(path));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind('#', 0) != 0) rows.push_back(fields_of(line));  // as readers skip them
    }
    return rows;
  }
};

TEST_F(SweepCli, EveryColumnOfTheSweepsTablesCarriesItsUnit) {
  struct System {
    std::string declared, length, stress, time;
  };
  const System systems[] = {
      {"length = \"m\"\nstress = \"kPa\"\ntime = \"day\"", "m", "kPa", "day"},
      {"length = \"ft\"\nstress = \"psf\"\ntime = \"year\"", "ft", "psf", "year"},
  };
  for (const System& system : systems) {
    write(dir_ / "base" / "case.toml", case_text("1.0e-5") + "[units]\n" + system.declared + "\n");
    write(dir_ / "units.toml",
          "case = \"base/case.toml\"\nsamples = 3\nseed = 2\n[vary]\n"
          "\"material.C\" = { distribution = \"normal\", mean = 1e-5, sd = 1e-6 }\n"
          "\"layer.H0\" = { distribution = \"normal\", mean = 1.0, sd = 0.1 }\n"
          "\"material.GS\" = { distribution = \"normal\", mean = 2.65, sd = 0.01 }\n");
    const fs::path out = dir_ / system.length;
    ASSERT_EQ(slurox("sweep units.toml -q -o " + out.string()), 0) << err_;
    const std::string L = system.length, S = system.stress, T = system.time;
    // What each column is, whichever table holds it; a percentile's unit is
    // that of its row's series, named on the line below.
    const std::map<std::string, std::string> unit_of_column{
        {"case", "-"}, {"material.C", L + "/" + T}, {"layer.H0", L}, {"material.GS", "-"},
        {"ending", "-"}, {"status", "-"}, {"message", "-"}, {"scheme", "-"},
        {"final_time", T}, {"final_height", L}, {"steady_state_height", L},
        {"solids_height", L}, {"top_outflow", L}, {"bottom_outflow", L},
        {"water_balance_error", "-"}, {"steps", "-"}, {"solves", "-"},
        {"series", "-"}, {"time", T}, {"cases", "-"}, {"p5", "series unit"},
        {"p50", "series unit"}, {"p95", "series unit"}, {"output", "-"}, {"input", "-"},
        {"rank_correlation", "-"}, {"regression", "-"}};
    for (const char* table : {"sweep.csv", "bands.csv", "sensitivity.csv"}) {
      std::istringstream in(read(out / table));
      std::string units_line, line;
      std::getline(in, units_line);
      ASSERT_EQ(units_line.rfind("# units: ", 0), 0u) << table;
      if (std::string(table) == "bands.csv") {
        std::getline(in, line);
        EXPECT_EQ(line, "# series units: height " + L + ",settlement " + L + ",top_outflow " + L +
                            ",bottom_outflow " + L + ",base_excess_pore_pressure " + S);
      }
      std::getline(in, line);
      const std::vector<std::string> units = fields_of(units_line.substr(9));
      const std::vector<std::string> columns = fields_of(line);
      ASSERT_EQ(units.size(), columns.size()) << table << ": " << units_line;
      for (std::size_t i = 0; i < columns.size(); ++i) {
        ASSERT_TRUE(unit_of_column.count(columns[i])) << table << ": " << columns[i];
        EXPECT_EQ(units[i], unit_of_column.at(columns[i])) << table << ": " << columns[i];
      }
    }
  }
  // A table of the same columns in other units is not carried on.
  ASSERT_EQ(slurox("sweep units.toml -q --force -o resumed"), 0) << err_;
  const std::string feet = read(dir_ / "resumed" / "sweep.csv");
  write(dir_ / "resumed" / "sweep.csv", read(dir_ / "m" / "sweep.csv"));
  EXPECT_EQ(slurox("sweep units.toml -q --resume -o resumed"), 2);
  EXPECT_NE(err_.find("is not of this sweep (its units are not those"), std::string::npos) << err_;
  EXPECT_EQ(read(dir_ / "resumed" / "sweep.csv"), read(dir_ / "m" / "sweep.csv"));
  EXPECT_NE(feet, read(dir_ / "m" / "sweep.csv"));
}

TEST_F(SweepCli, RowsHoldWhatEachRunOfTheCaseGives) {
  ASSERT_EQ(slurox("sweep sweep.toml -j 3 -o out --files"), 0) << err_;
  EXPECT_EQ(err_, "");  // no terminal: no progress line
  EXPECT_NE(out_.find("slurox: 3 cases in "), std::string::npos) << out_;
  EXPECT_NE(out_.find(" on 3 threads: 2 ended, 0 stopped, 1 refused"), std::string::npos) << out_;

  const auto rows = csv(dir_ / "out" / "sweep.csv");
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::string> header = rows[0];
  EXPECT_EQ(header, (std::vector<std::string>{
                        "case", "material.C", "ending", "status", "message", "scheme",
                        "final_time", "final_height", "steady_state_height", "solids_height", "top_outflow",
                        "bottom_outflow", "water_balance_error", "steps", "solves"}));
  for (const auto& row : rows) ASSERT_EQ(row.size(), header.size());

  // The refused case: its row, its first problem, and no folder.
  EXPECT_EQ(rows[2][0], "1");
  EXPECT_EQ(rows[2][1], "-1");
  EXPECT_EQ(rows[2][2], "refused");
  EXPECT_EQ(rows[2][3], "2");
  EXPECT_EQ(rows[2][4].rfind("[material] C = -1 is out of range", 0), 0u) << rows[2][4];
  for (std::size_t f = 5; f < header.size(); ++f) EXPECT_EQ(rows[2][f], "") << header[f];
  EXPECT_FALSE(fs::exists(dir_ / "out" / "case-0001"));

  // The others: each is the case file with its C, run by `slurox run`.
  const std::pair<std::size_t, const char*> ran[] = {{1, "1e-05"}, {3, "3e-05"}};
  for (const auto& [r, C] : ran) {
    SCOPED_TRACE(C);
    const std::vector<std::string>& row = rows[r];
    EXPECT_EQ(row[0], std::to_string(r - 1));
    EXPECT_EQ(row[1], C);
    const std::string name = "run" + std::to_string(r - 1);
    write(dir_ / (name + ".toml"), case_text(C));
    ASSERT_EQ(slurox("run " + name + ".toml -o " + name + " --quiet"), 0) << err_;
    const auto summary = nlohmann::json::parse(read(dir_ / name / "summary.json"));
    EXPECT_EQ(row[2], summary["ending"].get<std::string>());
    EXPECT_EQ(row[3], std::to_string(summary["status"].get<int>()));
    EXPECT_EQ(row[4], summary["message"].get<std::string>());
    EXPECT_EQ(row[5], summary["scheme"].get<std::string>());
    for (std::size_t f = 6; f <= 12; ++f) {
      const auto& figure = summary[header[f]];
      if (figure.is_null()) {
        EXPECT_EQ(row[f], "") << header[f];
      } else {
        EXPECT_EQ(std::stod(row[f]), figure.get<double>()) << header[f];
      }
    }
    EXPECT_EQ(row[13], std::to_string(summary["steps"].get<int>()));
    EXPECT_EQ(row[14], std::to_string(summary["solves"].get<int>()));
    // The case's folder holds the files of the same run, its tables,
    // summary.json and its case as a run of the program leaves them.
    const fs::path folder = dir_ / "out" / ("case-000" + std::to_string(r - 1));
    for (const char* file : {"input", "vd.out", "ts.out", "console.log", "profiles.csv",
                             "history.csv", "timeseries.csv", "steady_state.csv", "summary.json",
                             "case.toml"}) {
      EXPECT_TRUE(fs::exists(folder / file)) << file;
      EXPECT_EQ(read(folder / file), read(dir_ / name / file)) << file;
    }
  }
}

TEST_F(SweepCli, AFolderThatHoldsASweepIsReplacedOnlyWithForce) {
  ASSERT_EQ(slurox("sweep sweep.toml -o out -q"), 0) << err_;
  // Without --files nothing but the table is written.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"sweep.csv"});
  const std::string first = read(dir_ / "out" / "sweep.csv");
  write(dir_ / "out" / "sweep.csv", "kept\n");
  EXPECT_EQ(slurox("sweep sweep.toml -o out"), 2);
  EXPECT_NE(err_.find("already holds a sweep (sweep.csv)"), std::string::npos) << err_;
  EXPECT_EQ(read(dir_ / "out" / "sweep.csv"), "kept\n");
  EXPECT_EQ(slurox("sweep sweep.toml -o out --force -j 1"), 0) << err_;
  EXPECT_EQ(read(dir_ / "out" / "sweep.csv"), first);  // one thread or several, the same table
  // A case folder that holds a run is an earlier sweep's too.
  ASSERT_EQ(slurox("sweep sweep.toml -o cases --files -q"), 0) << err_;
  fs::remove(dir_ / "cases" / "sweep.csv");
  EXPECT_EQ(slurox("sweep sweep.toml -o cases --files"), 2);
  EXPECT_NE(err_.find("case-0000 already holds a run"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "cases" / "sweep.csv"));
  EXPECT_EQ(slurox("sweep sweep.toml -o cases --files --force"), 0) << err_;
  EXPECT_EQ(read(dir_ / "cases" / "sweep.csv"), first);
  // The default folder is named after the sweep file.
  EXPECT_EQ(slurox("sweep sweep.toml"), 0) << err_;
  EXPECT_EQ(read(dir_ / "sweep-results" / "sweep.csv"), first);
}

TEST_F(SweepCli, AnEnsembleOfOneCaseRepeatedHasThatCaseForItsBands) {
  // Every sample draws C = 1e-5, the base case's own: the bands are the
  // curve `slurox run` gives of the base case, at each of its output times.
  write(dir_ / "ensemble.toml",
        "case = \"base/case.toml\"\nsamples = 5\nseed = 1\nbands = [10, 50, 90]\n[vary]\n"
        "\"material.C\" = { distribution = \"normal\", mean = 1e-5, sd = 0.0 }\n");
  ASSERT_EQ(slurox("sweep ensemble.toml -o out -q"), 0) << err_;
  ASSERT_EQ(slurox("run base/case.toml -o alone -q"), 0) << err_;
  std::vector<std::pair<std::string, std::string>> curve;  // time, height
  for (const auto& row : csv(dir_ / "alone" / "timeseries.csv")) curve.emplace_back(row[0], row[1]);
  const auto bands = csv(dir_ / "out" / "bands.csv");
  ASSERT_FALSE(bands.empty());
  EXPECT_EQ(bands[0], (std::vector<std::string>{"series", "time", "cases", "p10", "p50", "p90"}));
  std::size_t heights = 0;
  for (const auto& row : bands) {
    if (row[0] != "height") continue;
    ASSERT_EQ(row.size(), 6u);
    EXPECT_EQ(row[2], "5");
    const auto at = std::find_if(curve.begin(), curve.end(),
                                 [&row](const auto& point) { return point.first == row[1]; });
    ASSERT_NE(at, curve.end()) << "time " << row[1];
    for (int p = 3; p < 6; ++p) EXPECT_EQ(row[p], at->second) << "time " << row[1];
    ++heights;
  }
  EXPECT_EQ(heights, 4u);  // the start and the three output times
  // Nothing varies: no sensitivity is defined, each an empty field.
  const auto sensitivity = csv(dir_ / "out" / "sensitivity.csv");
  ASSERT_EQ(sensitivity.size(), 1u + 1u + 4u);  // the final height, the settlement at each time
  EXPECT_EQ(sensitivity[1], (std::vector<std::string>{"final_height", "", "material.C", "5", "", ""}));
  // The ensemble's tables are the sweep's: replaced only with --force.
  fs::remove(dir_ / "out" / "sweep.csv");
  EXPECT_EQ(slurox("sweep ensemble.toml -o out -q"), 2);
  EXPECT_NE(err_.find("already holds a sweep (bands.csv)"), std::string::npos) << err_;
  // Its series are as well.
  for (const char* table : {"bands.csv", "sensitivity.csv"}) fs::remove(dir_ / "out" / table);
  EXPECT_EQ(slurox("sweep ensemble.toml -o out -q"), 2);
  EXPECT_NE(err_.find("already holds a sweep (ensemble.nc)"), std::string::npos) << err_;
  EXPECT_EQ(slurox("sweep ensemble.toml -o out -q --force"), 0) << err_;
  EXPECT_EQ(csv(dir_ / "out" / "bands.csv"), bands);
}

TEST_F(SweepCli, AResumedSweepKeepsTheRowsDoneAndEndsAsAWholeRun) {
  write(dir_ / "mc.toml",
        "case = \"base/case.toml\"\nsamples = 6\nseed = 3\n[vary]\n"
        "\"material.C\" = { distribution = \"lognormal\", mu = -11.5, sigma = 0.3 }\n");
  ASSERT_EQ(slurox("sweep mc.toml -o whole -q -j 2"), 0) << err_;
  const std::string whole = read(dir_ / "whole" / "sweep.csv");
  // What a sweep killed while writing its fourth row leaves: three rows and
  // part of the next, under its units line and header. The resumed sweep
  // runs cases 3 to 5 only.
  const std::size_t fourth = [&whole] {
    std::size_t at = 0;
    for (int line = 0; line < 5; ++line) at = whole.find('\n', at) + 1;
    return at;
  }();
  fs::create_directories(dir_ / "cut");
  write(dir_ / "cut" / "sweep.csv", whole.substr(0, fourth + 12));
  ASSERT_EQ(slurox("sweep mc.toml -o cut -q --resume"), 0) << err_;
  EXPECT_NE(out_.find("6 cases in "), std::string::npos) << out_;
  EXPECT_NE(out_.find(": 3 ended"), std::string::npos) << out_;
  EXPECT_NE(out_.find("the rows of the first 3 cases kept"), std::string::npos) << out_;
  EXPECT_EQ(read(dir_ / "cut" / "sweep.csv"), whole);
  // A table written before sweep.csv carried its units line: its rows are
  // kept and the line is put above them.
  ASSERT_EQ(whole.rfind("# units: ", 0), 0u);
  const std::size_t header = whole.find('\n') + 1;
  write(dir_ / "cut" / "sweep.csv", whole.substr(header, fourth + 12 - header));
  ASSERT_EQ(slurox("sweep mc.toml -o cut -q --resume"), 0) << err_;
  EXPECT_NE(out_.find("the rows of the first 3 cases kept"), std::string::npos) << out_;
  EXPECT_EQ(read(dir_ / "cut" / "sweep.csv"), whole);
  // Resumed again, nothing is left to run; the ensemble's tables need every
  // case's series, so a resumed sweep that kept rows writes none.
  ASSERT_EQ(slurox("sweep mc.toml -o cut -q --resume"), 0) << err_;
  EXPECT_EQ(read(dir_ / "cut" / "sweep.csv"), whole);
  for (const char* file : {"bands.csv", "ensemble.nc", "bands.svg", "tornado.svg"}) {
    EXPECT_FALSE(fs::exists(dir_ / "cut" / file)) << file;
    EXPECT_TRUE(fs::exists(dir_ / "whole" / file)) << file;
  }
  // A table of another sweep is not carried on: other columns, other values.
  write(dir_ / "heights.toml", "case = \"base/case.toml\"\n[vary]\n\"layer.H0\" = [1.0, 2.0]\n");
  EXPECT_EQ(slurox("sweep heights.toml -o cut -q --resume"), 2);
  EXPECT_NE(err_.find("is not of this sweep (its columns are not those"), std::string::npos) << err_;
  EXPECT_EQ(slurox("sweep sweep.toml -o cut -q --resume"), 2);  // C, but from a grid
  EXPECT_NE(err_.find("its row 1 is not case 0 of this sweep file"), std::string::npos) << err_;
  write(dir_ / "mc.toml",
        "case = \"base/case.toml\"\nsamples = 6\nseed = 4\n[vary]\n"
        "\"material.C\" = { distribution = \"lognormal\", mu = -11.5, sigma = 0.3 }\n");
  EXPECT_EQ(slurox("sweep mc.toml -o cut -q --resume"), 2);
  EXPECT_NE(err_.find("its row 1 is not case 0 of this sweep file"), std::string::npos) << err_;
  EXPECT_EQ(read(dir_ / "cut" / "sweep.csv"), whole);  // refused: left as it was
  EXPECT_EQ(slurox("sweep mc.toml -o cut -q --resume --force"), 2);  // one or the other
}

TEST_F(SweepCli, ASweepFileWithProblemsWritesNothing) {
  write(dir_ / "bad.toml",
        "case = \"base/case.toml\"\n[vary]\n\"material.CC\" = [1.0]\n\"layer.H0\" = []\n");
  EXPECT_EQ(slurox("sweep bad.toml -o out"), 2);
  EXPECT_NE(err_.find("bad.toml:3:1: [vary] material.CC: unknown key \"CC\" in [material]"),
            std::string::npos)
      << err_;
  EXPECT_NE(err_.find("bad.toml:4:14: [vary] layer.H0: holds no value"), std::string::npos) << err_;
  EXPECT_NE(err_.find("slurox: 2 problems in the sweep file bad.toml"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  // A base case with a problem is named in its own file.
  write(dir_ / "base" / "case.toml", case_text("-2.0"));
  EXPECT_EQ(slurox("sweep sweep.toml -o out"), 2);
  EXPECT_NE(err_.find("base/case.toml:5:5: [material] C = -2 is out of range"), std::string::npos)
      << err_;
  EXPECT_NE(err_.find("in the sweep file sweep.toml and its case file base/case.toml"),
            std::string::npos)
      << err_;
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  EXPECT_EQ(slurox("sweep sweep.toml -j 0"), 2);  // a command line that cannot be used
}

}  // namespace

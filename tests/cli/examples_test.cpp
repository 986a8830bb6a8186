// The bundled examples through the program: each runs to an end, exit status
// 0, with no figure of its result files a NaN or an infinity, its CSV tables
// and summary.json hold the numbers of the same case run in memory, bit for
// bit, and `check` shows what each is given.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "slurox/slurox.hpp"

namespace {

namespace fs = std::filesystem;

// Reads the whole file in lower case, so that one search for "nan" or "inf" also finds NaN and
// INF. A file that cannot be opened gives an empty string, with no error raised here.
std::string lower_text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  // The parameter is an unsigned char because std::tolower is undefined for the negative values a
  // plain char may hold.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

// The file's bytes as they stand, case kept: the tables and summary.json are compared with exact
// words and keys. As above, a missing file reads as empty.
std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of a CSV table split into fields, the header first.
std::vector<std::vector<std::string>> csv_lines(const fs::path& file) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(text_of(file));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind('#', 0) == 0) continue;  // the units of the columns
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The last field is the one after which no comma is found: substr then takes the rest of the
    // line and the loop ends. "1,,3" gives "1", "" and "3", and "5," gives "5" and "", so an empty
    // value keeps its place. Quotes have no meaning here, and a comma inside them would split the
    // field.
    for (std::size_t comma = 0; comma != std::string::npos; start = comma + 1) {
      comma = line.find(',', start);
      fields.push_back(line.substr(start, comma - start));
    }
    lines.push_back(std::move(fields));
  }
  return lines;
}

// Whether `field` reads back as x, bit for bit.
::testing::AssertionResult reads_as(const std::string& field, double x) {
  char* end = nullptr;
  const double read = std::strtod(field.c_str(), &end);
  // An empty field needs its own test: strtod returns 0 for it with end at the terminator, so it
  // would otherwise pass for a zero. The test of *end refuses a number with text after it, such as
  // "1.5x".
  if (field.empty() || *end != '\0') {
    return ::testing::AssertionFailure() << "\"" << field << "\" is not a number, " << x;
  }
  // Comparing the bytes is stricter than ==, which takes 0.0 and -0.0 for equal. The field must
  // therefore carry enough digits to give back the very same double.
  if (std::memcmp(&read, &x, sizeof x) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << field << "\" reads as " << read << ", not "
                                       << x;
}

// Field r of a column, or empty where the run gives no such value.
::testing::AssertionResult holds(const std::string& field, const std::vector<double>& column,
                                 std::size_t r) {
  // A column may be shorter than the list of nodes, or empty; past its end the table must show an
  // empty field, not a zero or a filler.
  if (r < column.size()) return reads_as(field, column[r]);
  if (field.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << field << "\" where the run gives no value";
}

// The program's tables and summary.json against the Result of the same case
// run in memory, which writes no file.
void expect_tables_of(const fs::path& folder, const slurox::Result& r) {
  const auto profiles = csv_lines(folder / "profiles.csv");
  ASSERT_FALSE(profiles.empty());
  // The ninth column is not in each run's table. The header's width decides whether it is looked
  // at, and each row must then be as wide as the header.
  const bool with_error = profiles[0].size() == 9;
  // The rows of all outputs follow one another in one table, so this index starts after the header
  // and is not reset between outputs. Two outputs of 3 nodes bring it to 7, the header and 6 rows,
  // which the check after the loops compares with the table's size to find rows left over.
  std::size_t line = 1;
  for (const slurox::Profile& output : r.outputs) {
    const slurox::Profile* p = &output;
    for (std::size_t k = 0; k < p->node.size(); ++k, ++line) {
      // A failed ASSERT leaves this function only, before the row is indexed; the calling test
      // goes on with the next example. The line numbers in the messages count the header as 1 and
      // pass over lines that begin with '#'.
      ASSERT_LT(line, profiles.size());
      const auto& f = profiles[line];
      ASSERT_EQ(f.size(), profiles[0].size()) << "line " << line + 1;
      EXPECT_TRUE(reads_as(f[0], p->time)) << "line " << line + 1;
      EXPECT_EQ(f[1], std::to_string(p->node[k]));
      EXPECT_TRUE(holds(f[2], p->elevation, k)) << "line " << line + 1;
      EXPECT_TRUE(holds(f[3], p->void_ratio, k)) << "line " << line + 1;
      EXPECT_TRUE(holds(f[4], p->solid_content, k)) << "line " << line + 1;
      EXPECT_TRUE(holds(f[5], p->effective_stress, k)) << "line " << line + 1;
      EXPECT_TRUE(holds(f[6], p->pore_pressure, k)) << "line " << line + 1;
      EXPECT_TRUE(holds(f[7], p->excess_pore_pressure, k)) << "line " << line + 1;
      if (with_error) {
        // An output without an error estimate must leave the field empty. The explicit
        // AssertionResult gives both branches of the conditional the same type.
        EXPECT_TRUE(p->height_error ? reads_as(f[8], *p->height_error)
                                    : ::testing::AssertionResult(f[8].empty()));
      }
    }
  }
  EXPECT_EQ(line, profiles.size());

  // The steady state's table, when the run has one.
  EXPECT_EQ(fs::exists(folder / "steady_state.csv"), r.steady_state.has_value());
  if (r.steady_state) {
    const auto steady = csv_lines(folder / "steady_state.csv");
    ASSERT_EQ(steady.size(), r.steady_state->node.size() + 1);
    for (std::size_t k = 0; k < r.steady_state->node.size(); ++k) {
      const auto& f = steady[k + 1];
      ASSERT_EQ(f.size(), 5u);
      EXPECT_EQ(f[0], std::to_string(r.steady_state->node[k]));
      EXPECT_TRUE(holds(f[1], r.steady_state->elevation, k));
      EXPECT_TRUE(holds(f[2], r.steady_state->void_ratio, k));
      EXPECT_TRUE(holds(f[3], r.steady_state->solid_content, k));
      EXPECT_TRUE(holds(f[4], r.steady_state->effective_stress, k));
    }
  }

  const auto history = csv_lines(folder / "history.csv");
  ASSERT_EQ(history.size(), r.history.size() + 1);
  for (std::size_t k = 0; k < r.history.size(); ++k) {
    const auto& f = history[k + 1];
    const slurox::HistoryRow& h = r.history[k];
    ASSERT_EQ(f.size(), 10u);
    // Of the ten fields this is the only one that may be empty; the others must hold a value in
    // each row.
    EXPECT_TRUE(h.base_excess_pore_pressure ? reads_as(f[7], *h.base_excess_pore_pressure)
                                            : ::testing::AssertionResult(f[7].empty()));
    EXPECT_TRUE(reads_as(f[0], h.time));
    EXPECT_TRUE(reads_as(f[1], h.height));
    EXPECT_TRUE(reads_as(f[2], h.top_outflow));
    EXPECT_TRUE(reads_as(f[3], h.bottom_outflow));
    EXPECT_EQ(f[4], std::to_string(h.step));
    EXPECT_EQ(f[5], std::to_string(h.iterations));
    EXPECT_TRUE(reads_as(f[6], h.time_step));
    EXPECT_TRUE(reads_as(f[8], h.water_balance_error));
    EXPECT_TRUE(reads_as(f[9], h.evaporated));
  }

  const auto series = csv_lines(folder / "timeseries.csv");
  ASSERT_EQ(series.size(), r.outputs.size() + 1);
  for (std::size_t k = 0; k < r.outputs.size(); ++k) {
    EXPECT_TRUE(reads_as(series[k + 1][0], r.outputs[k].time));
    // The second column is the first elevation of each output's profile. front() needs a profile
    // with at least one node.
    EXPECT_TRUE(reads_as(series[k + 1][1], r.outputs[k].elevation.front()));
  }

  // An empty or malformed summary makes parse throw, which GoogleTest reports as a failure of the
  // test.
  const auto json = nlohmann::json::parse(text_of(folder / "summary.json"));
  const slurox::Summary& s = r.summary;
  EXPECT_EQ(json["ending"], std::string(slurox::ending_word(s.ending)));
  EXPECT_EQ(json["status"], s.status);
  // The run's reason of a stop, with the words of a balance off by more than 1 %.
  const std::string note = slurox::water_balance_note(s);
  // Three cases: without a note the run's message stands alone, without a message the note does,
  // and with both they are joined as "message; note".
  EXPECT_EQ(json["message"], note.empty()      ? r.message
                             : r.message.empty() ? note
                                                 : r.message + "; " + note);
  // These comparisons use == on the parsed doubles with no tolerance, so the JSON too must be
  // written with digits enough to read back exactly.
  EXPECT_EQ(json["final_time"].get<double>(), s.final_time);
  EXPECT_EQ(json["final_height"].get<double>(), s.final_height);
  EXPECT_EQ(json["water_balance_error"].get<double>(), s.water_balance_error);
  // A run without a steady state height is expected to say so with a JSON null, not with a zero.
  if (s.steady_state_height) {
    EXPECT_EQ(json["steady_state_height"].get<double>(), *s.steady_state_height);
  } else {
    EXPECT_TRUE(json["steady_state_height"].is_null());
  }
  EXPECT_EQ(json["solids_height"].get<double>(), s.solids_height);
  EXPECT_EQ(json["top_outflow"].get<double>(), s.top_outflow);
  EXPECT_EQ(json["bottom_outflow"].get<double>(), s.bottom_outflow);
  EXPECT_EQ(json["steps"], s.steps);
  EXPECT_EQ(json["solves"], s.solves);
}

TEST(Examples, EachRunsToAnEndWithFiniteResults) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folders. Ids are used again, so whatever an earlier process left under this name is removed
  // first.
  const fs::path dir = fs::temp_directory_path() / ("slurox_examples_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::size_t ran = 0;
  for (const auto& entry : fs::directory_iterator(SLUROX_EXAMPLES_DIR)) {
    const std::string name = entry.path().stem().string();
    if (entry.path().extension() != ".toml") continue;
    // The single quotes keep a path with spaces in one piece for the shell. The console goes to a
    // file beside the case's result folder, and 2>&1 must come after the redirection for the error
    // messages to land there too.
    const std::string command = "'" SLUROX_CLI_PATH "' run '" + entry.path().string() + "' -o '" +
                                (dir / name).string() + "' --quiet > '" +
                                (dir / (name + ".txt")).string() + "' 2>&1";
    // std::system gives a wait status, not the exit status: WEXITSTATUS means something only once
    // WIFEXITED has said that the shell ended by itself.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << name << "\n" << lower_text_of(dir / (name + ".txt"));
    for (const char* file :
         {"vd.out", "ts.out", "tc.out", "timeseries.csv", "profiles.csv", "history.csv"}) {
      const std::string text = lower_text_of(dir / name / file);
      // Since a file that cannot be opened reads as empty, this also finds a table that was not
      // written. Only tc.out may be empty.
      EXPECT_FALSE(text.empty() && std::string(file) != "tc.out") << name << " " << file;
      // The search is for bare letters anywhere in the file, headings included: a column called
      // "inflow" would fail the "inf" check although its figures were finite.
      EXPECT_EQ(text.find("nan"), std::string::npos) << name << " " << file;
      EXPECT_EQ(text.find("inf"), std::string::npos) << name << " " << file;
    }
    // The figures of the run: the adaptive scheme lists pore pressures on
    // every path, the drying crust's too.
    for (const char* figure : {"profiles.svg", "height.svg", "excess-pressure.svg"}) {
      EXPECT_TRUE(fs::is_regular_file(dir / name / figure)) << name << " " << figure;
    }
    {
      // The trace adds the example's name to each failure inside expect_tables_of, whose own
      // messages do not tell which case they are about.
      SCOPED_TRACE(name + ": the tables against a run in memory");
      expect_tables_of(dir / name, slurox::run(slurox::read_case(entry.path())));
    }
    ++ran;
  }
  // Without a lower bound the test would pass on a folder with no examples, the loop having
  // checked nothing.
  EXPECT_GE(ran, 7u);
  // Not reached when the ASSERT on the exit above fails, so the results then stay on disk.
  fs::remove_all(dir);
}

// `slurox check` says first which scheme will run the case, then shows the
// case's own keys, each number with its unit, and what the run makes of
// them: every output time, the filling and surcharge schedules.
TEST(Examples, CheckShowsWhatTheRunIsGiven) {
  const fs::path out = fs::temp_directory_path() / ("slurox_check_" + std::to_string(::getpid()));
  // Each call overwrites the same file and returns its text in lower case, which is why the
  // expected lines below say "kpa" and "h0".
  const auto check = [&](const char* example) {
    const std::string command = "'" SLUROX_CLI_PATH "' check '" SLUROX_EXAMPLES_DIR "/" +
                                std::string(example) + "' > '" + out.string() + "' 2>&1";
    // An EXPECT, since GoogleTest's ASSERT macros return without a value and cannot stand in a
    // lambda that returns a string.
    EXPECT_EQ(std::system(command.c_str()), 0) << example;
    return lower_text_of(out);
  };
  const std::string pond = check("filled_pond.toml");
  // The texts include their indentation and line breaks, so a changed column width fails, and a
  // text of several lines also fixes their order. Stage 1's "3 at e0" is its rate times its
  // duration, 0.01 x 300.
  for (const char* line :
       {": a valid case\nruns on the adaptive scheme (the default; [numerics] scheme = "
        "\"legacy\" runs the legacy one)\nunits: m, kpa, day (conductivity in m/day, unit "
        "weight in kpa/m)\nthe case's keys, section by section:\n[material]\n",
        "[[filling]] 2\n       begin               300 day\n       end                 450 day\n",
        "filling schedule, 4 stages:\n",
        "       stage 1             from 0 to 300 at the rate 0.01 (3 at e0)\n",
        "       stage 2             pause from 300 to 450\n",
        "       stage 4             a layer of 1 at e0, placed at 730\n",
        "       max_steps           1000000\n", "       scheme              adaptive\n",
        "       h0                  0 m (the column starts empty and is filled)\n"}) {
    EXPECT_NE(pond.find(line), std::string::npos) << line << pond;
  }
  // A continued column is its profile's: H0 left out is the profile's height.
  const std::string continued = check("continued_run.toml");
  for (const char* line :
       {"       h0                  0 m (the height of the profile, 6.68 m)\n",
        "       profile             6 points, elevation 0 to 6.68 m (bottom up, as given), void "
        "ratio 3.46 at the bottom to 7.9245 at the top\n",
        "       column              continued from the given profile\n"}) {
    EXPECT_NE(continued.find(line), std::string::npos) << line << continued;
  }
  const std::string basin = check("pond_by_the_tonne.toml");
  // The first text stops at "run as " and leaves open what follows it.
  for (const char* line :
       {"filling schedule, 3 stages, run as ", "[pond]\n",
        "       stage 1             from 0 to 365 by the dry mass 150 t/day, at the solids "
        "content 0.4\n",
        "       column              empty at the start, filled by its stages\n",
        "       area                40000 at 0, 52000 at 5, 80000 at 15 (plan area m2 at "
        "elevation m)\n",
        "       crest               15 m\n", "       period              30 day\n"}) {
    EXPECT_NE(basin.find(line), std::string::npos) << line << basin;
  }
  const std::string climate = check("pond_five_years.toml");
  // Only the end of the climate file's path is looked for, as the folder before it depends on
  // where the examples lie.
  for (const char* line : {"climate:\n", "pond_five_years_climate.csv\n",
                           "       rows                88 from 0 to 2610, rates\n",
                           "       evaporation_factor  0.8\n", "       decant_depth        0.2\n"}) {
    EXPECT_NE(climate.find(line), std::string::npos) << line << climate;
  }
  const std::string cap = check("capped_deposit.toml");
  EXPECT_NE(cap.find("       top                 surcharge\n"), std::string::npos) << cap;
  EXPECT_NE(cap.find("       surcharge           20 kpa\n"), std::string::npos) << cap;
  const std::string loads = check("cap_in_time.toml");
  // The second [[loads]] table and "load 2" of the schedule must agree on the beginning, 2000: the
  // one shows the key as given, the other what the run makes of it.
  for (const char* line : {"[[loads]] 2\n       begin               2000 day\n",
                           "surcharge schedule, 2 loads:\n",
                           "       start               0 from 0 on ([boundaries] surcharge)\n",
                           "       load 1              20 from 730 on (a step)\n",
                           "       load 2              raised linearly to 35 from 2000 to 2100\n",
                           "       scheme              adaptive\n"}) {
    EXPECT_NE(loads.find(line), std::string::npos) << line << loads;
  }
  const std::string drain = check("underdrain.toml");
  EXPECT_NE(
      drain.find("       bottom              pressure-head\n       bottom_head         4 m\n"),
      std::string::npos)
      << drain;
  const std::string dry = check("drying_crust.toml");
  EXPECT_NE(dry.find("       top                 evaporation\n"), std::string::npos) << dry;
  EXPECT_NE(dry.find("       evaporation_rate    0.005 m/day\n"), std::string::npos) << dry;
  // The crust's b multiplies a stress.
  EXPECT_NE(dry.find("[crust]\n"), std::string::npos) << dry;
  EXPECT_NE(dry.find("       b                   1 1/kpa\n"), std::string::npos) << dry;
  EXPECT_NE(dry.find("       d                   0.4 -\n"), std::string::npos) << dry;
  EXPECT_NE(dry.find(": a valid case\nruns on the adaptive scheme (the default; [numerics] "
                     "scheme = \"legacy\" runs the legacy one)\n"),
            std::string::npos)
      << dry;
  // The examples all run on the adaptive scheme: none shows the legacy entry's values.
  for (const std::string* text : {&pond, &continued, &basin, &cap, &loads, &drain, &dry}) {
    // These two texts must be absent, the reverse of the searches above.
    EXPECT_EQ(text->find("26 values"), std::string::npos) << *text;
    EXPECT_EQ(text->find("maxdt"), std::string::npos) << *text;
  }
  fs::remove(out);
}

}  // namespace

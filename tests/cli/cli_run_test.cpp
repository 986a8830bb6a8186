// The program as a user runs it: small cases in a temporary directory, the
// exit statuses, the run's folder (its files, console.log, the CSV tables, a
// folder that already holds a run), the summary and the progress line. The
// run's files are compared byte for byte with those of a host that calls the
// shared library's entry with the same values in a process of its own.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/cli/program_folder.h"

namespace {

namespace fs = std::filesystem;

// The example's soil: E0 = 5 x 0.1^-0.2 = 5 x 10^0.2.
constexpr double kE0 = 5.0 * 1.5848931924611136;

// The files of the run itself.
constexpr const char* kRunFiles[] = {"input", "vd.out", "heights.out", "voids.out", "ts.out",
                                     "tc.out"};

// A case in the words of a case file; the same values make the host's
// argument list. Numbers are kept as the texts both read.
struct CaseText {
  std::string H0 = "1.0";
  std::string ME = "0.5";
  std::string top = "surcharge";
  std::string bottom = "impervious";
  std::string start = "0.0";
  std::string max_step = "1.0";
  std::vector<std::string> output = {"1.0", "5.0", "20.0"};
  std::vector<std::pair<std::string, std::string>> profile;  // elevation, e; bottom up
  // A desiccation code of 3 asks the console for ERROR, ERROR1 and a new code.
  bool asks_console = false;
  // The scheme of the host's entry, whose files the program's are compared with.
  std::string scheme = "legacy";

  std::string toml() const {
    std::string text =
        "# a small slurry\n"
        "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\nGW = 9.81\n"
        "[layer]\nH0 = " + H0 + "\nME = " + ME + "\n" +
        "[boundaries]\ntop = \"" + top + "\"\nbottom = \"" + bottom + "\"\n" +
        "[time]\nstart = " + start + "\nmax_step = " + max_step + "\noutput = [" +
        joined(output) + "]\n";
    if (asks_console) {
      text += "[paths]\ndesiccation = 3\nrate_tolerance = 1e-18\niteration_tolerance = 2e-18\n"
              "desiccation_answer = \"no\"\n";
    }
    if (!profile.empty()) {
      text += "[continuation]\nprofile = [";
      for (const auto& [z, e] : profile) text += "[" + z + ", " + e + "], ";
      text += "]\n";
    }
    return text + "[numerics]\nscheme = \"" + scheme + "\"\n";
  }

  // What the host's console is given: the answers the case file holds.
  std::string console_answers() const { return asks_console ? "1e-18\n2e-18\n2\n" : ""; }

  std::string host_values() const {
    const std::map<std::string, int> codes{{"evaporation", 1},   {"surcharge", 2},
                                           {"impervious", 1},    {"pressure-head", 2},
                                           {"pervious", 3},      {"velocity", 4}};
    std::string text = "5.0 -0.2 0.1 1.0e-5 4.0 2.65 9.81 " + H0 + " " +
                       std::to_string(codes.at(top)) + " " + std::to_string(codes.at(bottom)) +
                       " " + ME + " " + start + " " + max_step + "\n";
    text += std::to_string(profile.size()) + "\n";
    for (const auto& pair : profile) text += pair.first + " ";
    text += "\n";
    for (const auto& pair : profile) text += pair.second + " ";
    text += "\n" + std::string(asks_console ? "3" : "2") + " 2 " + std::to_string(output.size());
    for (const std::string& t : output) text += " " + t;
    text += profile.empty() ? " 2\n" : " 1\n";
    return text;
  }

  static std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
    return text;
  }
};

class CliRun : public slurox::test::ProgramFolder {
 protected:
  fs::path write_case(const std::string& text, const std::string& name = "case.toml") {
    const fs::path path = dir_ / name;
    std::ofstream(path) << text;
    return path;
  }

  // The host runs the same case in `folder`, its console kept in console.txt.
  int host(const CaseText& c, const std::string& folder) {
    std::ofstream(dir_ / "values.txt") << c.host_values();
    std::ofstream(dir_ / "answers.txt") << c.console_answers();
    fs::create_directories(dir_ / folder);
    return shell("'" SLUROX_ENTRY_HOST_PATH "' values.txt " + folder + " < answers.txt > " +
                 folder + "/console.txt");
  }

  // Runs the program with stderr on a terminal of its own; returns its exit
  // status, with what the terminal received in `shown` and stdout in out_.
  int slurox_on_terminal(const std::string& arguments, std::string& shown) {
    int terminal = -1;
    int program_side = -1;
    if (openpty(&terminal, &program_side, nullptr, nullptr, nullptr) != 0) return -1;
    const std::string command = "cd '" + dir_.string() + "' && '" SLUROX_CLI_PATH "' " +
                                arguments + " > stdout.txt";
    const pid_t child = fork();
    if (child == 0) {
      dup2(program_side, STDERR_FILENO);
      close(terminal);
      close(program_side);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(program_side);
    shown.clear();
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(terminal, buffer, sizeof buffer);
      if (n > 0) {
        shown.append(buffer, static_cast<std::size_t>(n));
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;  // the program closed the terminal (EIO)
      }
    }
    close(terminal);
    int status = 0;
    waitpid(child, &status, 0);
    out_ = read(dir_ / "stdout.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

  // The numbers of a CSV table: an empty field reads as NaN, the time
  // "steady" of the steady state's rows as infinity.
  static std::vector<std::vector<double>> csv_rows(const fs::path& path, std::string& header) {
    std::ifstream file(path);
    // The comment lines (the units of the columns) come before the header.
    while (std::getline(file, header) && header.rfind('#', 0) == 0) {
    }
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(file, line);) {
      std::vector<double> row;
      std::size_t start = 0;
      for (std::size_t comma = 0; comma != std::string::npos; start = comma + 1) {
        comma = line.find(',', start);
        const std::string field = line.substr(start, comma - start);
        row.push_back(field.empty() ? std::nan("") : std::stod(field));
      }
      rows.push_back(row);
    }
    return rows;
  }

  std::string header_;
};

// The figure the summary gives after `label`, or NaN when it has no such line.
double summary_value(const std::string& summary, const std::string& label) {
  std::istringstream in(summary);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  " + label, 0) == 0) return std::stod(line.substr(label.size() + 2));
  }
  return std::nan("");
}

// Two figures written with `digits_a` and `digits_b` significant digits agree
// when they differ by no more than the two half units of their last digits.
::testing::AssertionResult agree(double a, int digits_a, double b, int digits_b) {
  const auto half_unit = [](double x, int digits) {
    if (x == 0.0) return 0.0;
    return 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(x))) + 1.0 - digits);
  };
  const double room = (half_unit(a, digits_a) + half_unit(b, digits_b)) * (1.0 + 1e-9) + 1e-300;
  if (std::fabs(a - b) <= room) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " and " << b << " differ by " << std::fabs(a - b);
}

// The program gives the files, and the console in console.log, that the
// library's entry gives its host for the same values: a new slurry ended by
// its last output time, a pervious base under an evaporating top, a continued
// profile, a run that asks its console, and a run stopped by the minimum void
// ratio with the stop's status.
TEST_F(CliRun, RunGivesTheFilesOfTheLibraryEntry) {
  struct Case {
    const char* what;
    CaseText text;
    int status;
  };
  CaseText pervious;
  pervious.top = "evaporation";
  pervious.bottom = "pervious";
  pervious.output = {"2.0", "10.0"};
  CaseText continued;
  continued.start = "10.0";
  continued.output = {"10.5", "11.0"};
  continued.profile = {{"0.0", "3.0"}, {"0.4", "5.5"}, {"0.9", "7.9"}};
  CaseText asking;
  asking.output = {"3.0"};
  asking.asks_console = true;
  CaseText minimum;
  minimum.ME = "7.9";  // just below E0: the base gets there in the first steps
  const Case cases[] = {{"new slurry", CaseText{}, 0},
                        {"pervious base", pervious, 0},
                        {"continued profile", continued, 0},
                        {"console answers", asking, 0},
                        {"minimum void ratio", minimum, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_case(c.text.toml());
    fs::remove_all(dir_ / "cli");
    fs::remove_all(dir_ / "host");
    ASSERT_EQ(slurox("run case.toml -o cli"), c.status) << out_ << err_;
    ASSERT_EQ(host(c.text, "host"), c.status);
    // The program states the solids its column holds; the entry keeps stating
    // H0 / (1 + E0), which the single-precision spacing of a new column makes
    // some 5e-8 smaller than what the column holds. Every other record is the same.
    const auto without_solids = [](std::string text) {
      const std::size_t at = text.find(" THE TOTAL HEIGHT OF SOIL SOLID IS ");
      if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
      return text;
    };
    for (const char* name : kRunFiles) {
      EXPECT_TRUE(without_solids(read(dir_ / "cli" / name)) ==
                  without_solids(read(dir_ / "host" / name)))
          << name << " differs";
    }
    EXPECT_NE(read(dir_ / "host" / "ts.out").find(" THE TOTAL HEIGHT OF SOIL SOLID IS "),
              std::string::npos);
    const std::string console = read(dir_ / "host" / "console.txt");
    EXPECT_NE(console.find(" E0 = "), std::string::npos);
    EXPECT_TRUE(read(dir_ / "cli" / "console.log") == console) << "console.log differs";
    // Nothing of the console on the program's own streams.
    EXPECT_EQ(out_.find(" E0 = "), std::string::npos) << out_;
    EXPECT_EQ(err_, "");
  }
}

TEST_F(CliRun, RunWritesTheResultFilesAndTables) {
  write_case(CaseText{}.toml());
  ASSERT_EQ(slurox("run case.toml --output-dir out --quiet"), 0) << err_;
  EXPECT_EQ(out_.rfind("slurox: the last output time was reached\n", 0), 0u) << out_;
  EXPECT_EQ(err_, "");

  const fs::path out = dir_ / "out";
  for (const char* name : {"input", "vd.out", "ts.out", "tc.out", "heights.out", "voids.out",
                           "console.log", "profiles.csv", "history.csv", "timeseries.csv",
                           "summary.json", "profiles.svg", "height.svg",
                           "excess-pressure.svg"}) {
    EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
  }
  // PNGs only when asked for (tests/cli/plot_test.cpp).
  for (const char* name : {"profiles.png", "height.png", "excess-pressure.png"}) {
    EXPECT_FALSE(fs::exists(out / name)) << name;
  }
  EXPECT_FALSE(fs::exists(out / "schedule.csv"));  // not a staged run
  EXPECT_FALSE(fs::exists(out / "crust.svg"));     // nor a desiccation run

  std::string header;
  const auto series = csv_rows(out / "timeseries.csv", header);
  EXPECT_EQ(header, "time,height");
  // The starting state and the three output times.
  ASSERT_EQ(series.size(), 4u);
  const double times[] = {0.0, 1.0, 5.0, 20.0};
  for (std::size_t n = 0; n < 4; ++n) {
    ASSERT_EQ(series[n].size(), 2u);
    EXPECT_EQ(series[n][0], times[n]);
  }
  // 500 elements of the single-precision 1/500 of H0 each.
  EXPECT_EQ(series[0][1], 1.0000000474974513);
  for (std::size_t n = 1; n < 4; ++n) EXPECT_LT(series[n][1], series[n - 1][1]);

  const auto profiles = csv_rows(out / "profiles.csv", header);
  EXPECT_EQ(header,
            "time,node,elevation,void_ratio,solid_content,effective_stress,pore_pressure,"
            "excess_pore_pressure");
  // Each output; the steady state in a table of its own.
  ASSERT_EQ(profiles.size(), 4u * 51u);
  const auto steady = csv_rows(out / "steady_state.csv", header);
  EXPECT_EQ(header, "node,elevation,void_ratio,solid_content,effective_stress");
  ASSERT_EQ(steady.size(), 51u);
  // The buoyant weight of the solids: (GS - 1) GW per unit height of solids,
  // 1/(1 + E0) of each unit of the slurry's height (H0 = 1).
  const double buoyant_weight = (2.65 - 1.0) * 9.81 / (1.0 + kE0);
  for (std::size_t n = 0; n < 5; ++n) {
    for (std::size_t r = 0; r < 51; ++r) {
      // The steady state's row with the time and the pore pressures it lacks.
      std::vector<double> row;
      if (n < 4) {
        row = profiles[n * 51 + r];
        ASSERT_EQ(row.size(), 8u);
      } else {
        ASSERT_EQ(steady[r].size(), 5u);
        row = {HUGE_VAL};
        row.insert(row.end(), steady[r].begin(), steady[r].end());
        row.insert(row.end(), {std::nan(""), std::nan("")});
      }
      const double above = r == 0 ? 0.0 : n < 4 ? profiles[n * 51 + r - 1][2] : steady[r - 1][1];
      EXPECT_EQ(row[0], n < 4 ? times[n] : HUGE_VAL);
      EXPECT_EQ(row[1], 51.0 - r);  // labels from the top node down
      if (r == 0 && n < 4) {
        EXPECT_EQ(row[2], series[n][1]);  // the top node is the column's height
      } else if (r > 0) {
        EXPECT_LT(row[2], above);
      }
      if (r == 50) {
        EXPECT_EQ(row[2], 0.0);  // the base stays put
      }
      if (n == 0) {
        EXPECT_NEAR(row[3], kE0, 1e-12);  // a uniform slurry at E0
      } else {
        EXPECT_LE(row[3], kE0 * (1.0 + 1e-12));
      }
      // The solid content and the effective stress of the listed void ratio.
      EXPECT_NEAR(row[4], 2.65 / (2.65 + row[3]), 1e-12);
      EXPECT_NEAR(row[5], std::pow(row[3] / 5.0, 1.0 / -0.2) - 0.1, 1e-9);
      // The pore pressures of each output: the excess is zero at the drained
      // top and never above the buoyant weight of the solids over the node.
      if (n < 4) {
        EXPECT_GE(row[6], row[7]);
        if (r == 0) {
          EXPECT_NEAR(row[7], 0.0, 1e-12);
        }
        EXPECT_LE(row[7], buoyant_weight * (1.0 + 1e-6));
      }
    }
  }
  // The new slurry carries nothing yet: its base's excess pore pressure is
  // the whole buoyant weight; at the steady state the skeleton carries it.
  EXPECT_NEAR(profiles[50][7], buoyant_weight, 1e-6 * buoyant_weight);
  EXPECT_NEAR(steady[50][4], buoyant_weight, 1e-6 * buoyant_weight);
  // The base consolidates first: below E0 by the last output time.
  EXPECT_LT(profiles[3 * 51 + 50][3], kE0 - 0.1);

  // Every accepted step, up to the end of the run: the last output time and
  // the figures of summary.json.
  const auto history = csv_rows(out / "history.csv", header);
  EXPECT_EQ(header,
            "time,height,top_outflow,bottom_outflow,step,iterations,time_step,"
            "base_excess_pore_pressure,water_balance_error,evaporated");
  ASSERT_GE(history.size(), 20u);  // steps of at most max_step = 1 to time 20
  double time = 0.0;
  for (std::size_t k = 0; k < history.size(); ++k) {
    const auto& row = history[k];
    ASSERT_EQ(row.size(), 10u);
    EXPECT_EQ(row[9], 0.0);  // a drained top evaporates nothing
    // The base's excess dissipates from the buoyant weight of the solids.
    EXPECT_LE(row[7], buoyant_weight * (1.0 + 1e-6));
    EXPECT_LE(row[7], k == 0 ? buoyant_weight : history[k - 1][7] * (1.0 + 1e-9));
    EXPECT_GT(row[7], 0.0);
    // The balance of the row's own columns: the 1 m column settled to its
    // height, against the water expelled.
    const double settlement = 1.0 - row[1];
    EXPECT_NEAR(row[8], (settlement - row[2] - row[3]) / std::max(settlement, 1e-6), 1e-12);
    EXPECT_EQ(row[4], static_cast<double>(k + 1));
    EXPECT_GE(row[5], 1.0);
    EXPECT_GT(row[6], 0.0);
    EXPECT_LE(row[6], 1.0);
    EXPECT_NEAR(row[0], time + row[6], 1e-12 * (1.0 + time));  // each step follows the last
    time = row[0];
    EXPECT_EQ(row[3], 0.0);  // an impervious base
  }
  const auto json = nlohmann::json::parse(read(out / "summary.json"));
  EXPECT_EQ(history.back()[0], 20.0);  // the output time as asked
  EXPECT_EQ(history.back()[0], json["final_time"].get<double>());
  EXPECT_EQ(history.back()[1], json["final_height"].get<double>());
  EXPECT_EQ(history.back()[1], series.back()[1]);
  EXPECT_EQ(history.back()[2], json["top_outflow"].get<double>());
  EXPECT_EQ(static_cast<int>(history.size()), json["steps"].get<int>());
}

// The summary's figures are those of the run's files: the last row of
// "ts.out" (time, height, outflows), its solids record, and the steady state
// of the initial listing and of the console.
TEST_F(CliRun, SummaryGivesTheFiguresOfTheFiles) {
  struct Case {
    const char* what;
    CaseText text;
    bool steady, through_top, through_base;
  };
  CaseText pervious;
  pervious.bottom = "pervious";
  pervious.output = {"2.0", "10.0"};
  // An evaporating top of zero rate lets no water through it.
  CaseText evaporating;
  evaporating.top = "evaporation";
  evaporating.bottom = "pervious";
  evaporating.output = {"2.0"};
  for (const Case& c : {Case{"impervious base", CaseText{}, true, true, false},
                        Case{"pervious base", pervious, true, true, true},
                        Case{"evaporating top: no steady state", evaporating, false, false,
                             true}}) {
    SCOPED_TRACE(c.what);
    write_case(c.text.toml());
    ASSERT_EQ(slurox("run case.toml -o out --force"), 0) << out_ << err_;
    const std::vector<std::string> ts = lines_of(read(dir_ / "out" / "ts.out"));
    ASSERT_GE(ts.size(), 5u);
    const std::string solids_record = " THE TOTAL HEIGHT OF SOIL SOLID IS ";
    ASSERT_EQ(ts.back().rfind(solids_record, 0), 0u) << ts.back();
    const double solids = std::stod(ts.back().substr(solids_record.size()));
    // The last row: six E11.4 fields, time, height, dry density, QTOP, QBOT, crust.
    const std::string& row = ts[ts.size() - 2];
    const auto field = [&row](std::size_t k) { return std::stod(row.substr(11 * k, 11)); };

    EXPECT_TRUE(agree(summary_value(out_, "final time"), 6, field(0), 4));
    EXPECT_TRUE(agree(summary_value(out_, "final height"), 6, field(1), 4));
    EXPECT_TRUE(agree(summary_value(out_, "height of the solids"), 6, solids, 15));
    // 500 elements of 1/500 (single precision) of H0 at E0, each of solids 1/(1 + E0) of it.
    EXPECT_NEAR(solids, 1.0 / (1.0 + kE0), 1e-6);
    const double top = summary_value(out_, "water expelled through the top");
    const double base = summary_value(out_, "water expelled through the base");
    EXPECT_TRUE(agree(top, 6, field(3), 4));
    // Velocities count upward: water leaving through the base is a negative QBOT.
    EXPECT_TRUE(agree(base, 6, -field(4), 4));
    if (c.through_top) {
      EXPECT_GT(top, 0.0);
    } else {
      EXPECT_EQ(top, 0.0);
    }
    if (c.through_base) {
      EXPECT_GT(base, 0.0);
    } else {
      EXPECT_EQ(base, 0.0);
      EXPECT_EQ(out_.find("base  -"), std::string::npos) << out_;  // not "-0"
    }
    // Through the top alone, the water expelled is what the column lost, to
    // the accuracy of the boundary velocities' time integral.
    if (!c.through_base) {
      EXPECT_NEAR(top, 1.0000000474974513 - field(1), 0.05 * top);
    }

    // summary.json: the same figures, every digit of them.
    const auto json = nlohmann::json::parse(read(dir_ / "out" / "summary.json"));
    EXPECT_EQ(json["ending"], "last_output_time");
    EXPECT_EQ(json["status"], 0);
    // The water balance of the summary's own figures; beyond 1 % the
    // message says so in words, the status staying 0.
    const double balance = (1.0 - field(1) - field(3) + field(4)) / (1.0 - field(1));
    EXPECT_NEAR(json["water_balance_error"].get<double>(), balance, 2e-3) << c.what;
    if (std::fabs(json["water_balance_error"].get<double>()) > 0.01) {
      EXPECT_EQ(json["message"].get<std::string>().rfind("the water balance is off by ", 0), 0u);
      EXPECT_NE(out_.find("the water balance is off by "), std::string::npos) << out_;
    } else {
      EXPECT_EQ(json["message"], "");
    }
    EXPECT_TRUE(agree(json["final_time"].get<double>(), 17, summary_value(out_, "final time"), 6));
    // The run ended at its last output: its final top is the height listed there.
    const auto series = csv_rows(dir_ / "out" / "timeseries.csv", header_);
    ASSERT_FALSE(series.empty());
    EXPECT_EQ(json["final_height"].get<double>(), series.back()[1]);
    EXPECT_TRUE(agree(json["solids_height"].get<double>(), 17, solids, 15));
    EXPECT_TRUE(agree(json["top_outflow"].get<double>(), 17, top, 6));
    EXPECT_TRUE(agree(json["bottom_outflow"].get<double>(), 17, base, 6));
    EXPECT_EQ(json["steps"].get<double>(), summary_value(out_, "steps"));
    EXPECT_GE(json["solves"].get<int>(), json["steps"].get<int>());  // a solve or more a step

    const double steady = summary_value(out_, "steady-state height");
    if (!c.steady) {
      EXPECT_TRUE(std::isnan(steady)) << out_;
      EXPECT_TRUE(json["steady_state_height"].is_null());
      continue;
    }
    EXPECT_TRUE(agree(json["steady_state_height"].get<double>(), 17, steady, 6));
    // The top row of the initial listing: I4 then E12.4 fields, the sixth the steady elevation.
    const std::vector<std::string> vd = lines_of(read(dir_ / "out" / "vd.out"));
    std::size_t first_row = 0;
    while (first_row < vd.size() && vd[first_row].rfind("-NODE-", 1) != 1) ++first_row;
    ASSERT_LT(first_row + 1, vd.size());
    EXPECT_TRUE(agree(steady, 6, std::stod(vd[first_row + 1].substr(4 + 12 * 4, 12)), 4));
    const std::string console = read(dir_ / "out" / "console.log");
    const std::string steady_line = " STEADY STATE HEIGHT = ";
    const std::size_t at = console.find(steady_line);
    ASSERT_NE(at, std::string::npos);
    EXPECT_TRUE(agree(steady, 6, std::stod(console.substr(at + steady_line.size(), 24)), 15));
    EXPECT_LT(steady, field(1));
  }
}

// A run whose step is held down by its halvings (some 1.2e-4 a step against
// a largest step of 92.2) stops as not advancing after 10000 steps, status 3,
// and its console.log keeps the first and the last 20000 of its some 87000
// records, with one between them counting the rest. Before, it ran 150 s to
// its millionth step and wrote 431 MB of console.log.
TEST_F(CliRun, AStalledRunStopsWithItsReasonAndABoundedConsoleLog) {
  write_case(
      "[material]\nA1 = 0.875\nB1 = -0.367\nZ1 = 0.00386\nC = 0.00166\nD = -4.17\n"
      "GS = 4.44\nGW = 79.2\n[layer]\nH0 = 0.523\nME = 0.1\n"
      "[boundaries]\ntop = \"surcharge\"\nbottom = \"impervious\"\n"
      "[time]\nmax_step = 92.2\noutput = [1.0, 10.0, 100.0, 1000.0]\n"
      "[numerics]\nscheme = \"legacy\"\n");
  ASSERT_EQ(slurox("run case.toml -o out"), 3) << out_ << err_;
  const auto json = nlohmann::json::parse(read(dir_ / "out" / "summary.json"));
  EXPECT_EQ(json["steps"].get<int>(), 10000) << json.dump();
  EXPECT_EQ(json["message"].get<std::string>().rfind("the run is not advancing", 0), 0U);

  const std::string console = read(dir_ / "out" / "console.log");
  const std::vector<std::string> records = lines_of(console);
  EXPECT_EQ(records.size(), 40001U);
  const std::string counted = records[20000];
  EXPECT_NE(counted.find(" RECORDS OF THE CONSOLE LEFT OUT HERE: THE FIRST 20000 AND THE LAST "
                         "20000 ARE KEPT"),
            std::string::npos)
      << counted;
  const long left_out = std::stol(counted);
  // Each step writes its time line: far more records than kept.
  EXPECT_GT(left_out + 40000, 10000 * 3);
  EXPECT_EQ(records[0].rfind(" SPECIFY THE CONSTANTS OF THE 1-D", 0), 0U) << records[0];
  EXPECT_EQ(records[records.size() - 2].rfind("  THE RUN IS NOT ADVANCING", 0), 0U);
  EXPECT_EQ(records.back(), "  PROGRAM STOPS FOR A NUMERICAL FAILURE!");
}

TEST_F(CliRun, ConsoleRecordsGoToConsoleLog) {
  CaseText c;
  c.output = {"1.0"};
  write_case(c.toml());
  ASSERT_EQ(slurox("run case.toml"), 0) << err_;
  // The default folder is named after the case file, in the current directory.
  const fs::path folder = dir_ / "case-results";
  EXPECT_TRUE(fs::is_regular_file(folder / "timeseries.csv"));
  const std::string console = read(folder / "console.log");
  EXPECT_NE(console.find(" E0 = "), std::string::npos);
  EXPECT_NE(console.find("\r\n"), std::string::npos);  // the records as written, CR LF
  EXPECT_EQ(out_.find(" E0 = "), std::string::npos) << out_;
  EXPECT_EQ(out_.rfind("slurox: the last output time was reached\n", 0), 0u) << out_;
  EXPECT_NE(out_.find("results in                       case-results\n"), std::string::npos)
      << out_;
  // Not a terminal: no progress line.
  EXPECT_EQ(err_, "");
}

TEST_F(CliRun, FolderHoldingARunIsReplacedOnlyWithForce) {
  write_case(CaseText{}.toml());
  ASSERT_EQ(slurox("run case.toml -o out"), 0) << err_;
  const fs::path out = dir_ / "out";
  const std::string first_ts = read(out / "ts.out");
  const std::string first_console = read(out / "console.log");
  std::ofstream(out / "ts.out") << "a file the user changed";
  std::ofstream(out / "notes.txt") << "the user's own notes";
  fs::create_directories(out / "plots");

  EXPECT_EQ(slurox("run case.toml -o out"), 2);
  EXPECT_NE(err_.find("the folder out holds an earlier run"), std::string::npos) << err_;
  EXPECT_NE(err_.find("--force"), std::string::npos) << err_;
  EXPECT_EQ(out_, "");
  EXPECT_EQ(read(out / "ts.out"), "a file the user changed");
  EXPECT_EQ(read(out / "console.log"), first_console);

  ASSERT_EQ(slurox("run case.toml -o out --force"), 0) << err_;
  EXPECT_EQ(read(out / "ts.out"), first_ts);
  EXPECT_EQ(read(out / "console.log"), first_console);
  // Only the files of a run are replaced.
  EXPECT_EQ(read(out / "notes.txt"), "the user's own notes");
  EXPECT_TRUE(fs::is_directory(out / "plots"));

  // One file of a run is enough to hold one; a folder of other files is not.
  const std::pair<const char*, int> folders[] = {
      {"console.log", 2}, {"vd.out", 2}, {"summary.json", 2}, {"schedule.csv", 2},
      {"notes.txt", 0}};
  for (const auto& [name, status] : folders) {
    fs::remove_all(dir_ / "other");
    fs::create_directories(dir_ / "other");
    std::ofstream(dir_ / "other" / name) << "kept";
    EXPECT_EQ(slurox("run case.toml -o other --quiet"), status) << name << err_;
    if (status != 0) {
      EXPECT_EQ(read(dir_ / "other" / name), "kept") << name;
    }
  }
  // A file where the folder should be.
  std::ofstream(dir_ / "plain") << "x";
  EXPECT_EQ(slurox("run case.toml -o plain"), 2);
  EXPECT_NE(err_.find("plain"), std::string::npos) << err_;
}

TEST_F(CliRun, BadCaseFileIsRefusedBeforeTheRun) {
  CaseText bad;
  bad.ME = "-1.0";  // on line 12 of the case text
  write_case(bad.toml());
  EXPECT_EQ(slurox("run case.toml --output-dir out"), 2);
  EXPECT_NE(err_.find("case.toml:12:6: [layer] ME = -1 is out of range"), std::string::npos)
      << err_;
  EXPECT_NE(err_.find("slurox: 1 problem in the case file case.toml"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  // Refused before the folder is looked at: a folder holding a run stays as it is.
  fs::create_directories(dir_ / "held");
  std::ofstream(dir_ / "held" / "ts.out") << "kept";
  EXPECT_EQ(slurox("run case.toml -o held --force"), 2);
  EXPECT_EQ(read(dir_ / "held" / "ts.out"), "kept");
  EXPECT_EQ(slurox("check case.toml"), 2);
  EXPECT_EQ(slurox("run missing.toml"), 2);
  EXPECT_NE(err_.find("missing.toml: cannot open the case file"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "missing-results"));
}

TEST_F(CliRun, BadCommandLineIsStatusTwo) {
  EXPECT_EQ(slurox(""), 2);
  EXPECT_EQ(slurox("run"), 2);
  EXPECT_EQ(slurox("run case.toml --no-such-option"), 2);
  EXPECT_EQ(slurox("frobnicate"), 2);
  EXPECT_EQ(slurox("--help"), 0);
  EXPECT_NE(out_.find("run"), std::string::npos);
  EXPECT_EQ(slurox("run --help"), 0);
  EXPECT_NE(out_.find("--force"), std::string::npos) << out_;
  EXPECT_NE(out_.find("NAME-results"), std::string::npos) << out_;
  EXPECT_EQ(slurox("--version"), 0);
  EXPECT_EQ(out_.rfind("slurox ", 0), 0u);
}

TEST_F(CliRun, CheckDescribesAGoodCase) {
  CaseText c;
  c.output = {"1.0", "5.0"};
  write_case(c.toml());
  ASSERT_EQ(slurox("check case.toml"), 0) << err_;
  EXPECT_NE(out_.find("case.toml: a valid case"), std::string::npos) << out_;
  EXPECT_NE(out_.find("new uniform slurry"), std::string::npos) << out_;
  EXPECT_NE(out_.find("1, 5"), std::string::npos) << out_;  // the output times
  EXPECT_FALSE(fs::exists(dir_ / "case-results"));
}

// The adaptive scheme runs the case's own values: `check` shows them by
// their keys, section by section, each number with its unit, and none of the
// names of the legacy entry's values; a case on the legacy scheme is shown
// by the 26 values that entry receives.
TEST_F(CliRun, CheckDescribesACaseByTheValuesItsSchemeRuns) {
  CaseText c;
  c.scheme = "adaptive";
  c.start = "0.5";
  c.top = "evaporation";
  write_case(c.toml() + "[units]\nlength = \"m\"\nstress = \"kPa\"\ntime = \"day\"\n");
  ASSERT_EQ(slurox("check case.toml"), 0) << err_;
  for (const char* legacy : {"26 values", "MAXDT", "ZNODE", "ERATIO", "RNODE", "code", "NS ="}) {
    EXPECT_EQ(out_.find(legacy), std::string::npos) << legacy << "\n" << out_;
  }
  // Every key of the file, as "name  value unit"; the evaporation rate the
  // chosen top reads is shown though the file leaves it at 0.
  const auto row = [](const std::string& name, const std::string& value) {
    return "       " + name + std::string(20 - name.size(), ' ') + value + "\n";
  };
  for (const std::string& line :
       {std::string("[material]\n") + row("A1", "5 -"), row("B1", "-0.2 -"), row("Z1", "0.1 kPa"),
        row("C", "1e-05 m/day"), row("D", "4 -"), row("GS", "2.65 -"), row("GW", "9.81 kPa/m"),
        "[layer]\n" + row("H0", "1 m"), row("ME", "0.5 -"),
        "[boundaries]\n" + row("top", "evaporation"), row("bottom", "impervious"),
        row("evaporation_rate", "0 m/day"), "[time]\n" + row("start", "0.5 day"),
        row("max_step", "1 day"), row("output", "[1, 5, 20] day"), "[numerics]\n" +
        row("scheme", "adaptive"), "[units]\n" + row("length", "m"), row("stress", "kPa"),
        row("time", "day")}) {
    EXPECT_NE(out_.find(line), std::string::npos) << line << out_;
  }

  c.scheme = "legacy";
  write_case(c.toml());
  ASSERT_EQ(slurox("check case.toml"), 0) << err_;
  for (const char* line : {"Runs on the legacy scheme", "The run's 26 values:\n",
                           "   13  MAXDT               1\n", "   12  starting time       0.5\n",
                           "RNODE..RTIME"}) {
    EXPECT_NE(out_.find(line), std::string::npos) << line << out_;
  }
  EXPECT_EQ(out_.find("section by section"), std::string::npos) << out_;
}

TEST_F(CliRun, CheckDescribesTheMaterialsAndLayers) {
  write_case(R"([water]
unit_weight = 9.81
[materials.tailings]
GS = 2.65
compressibility = { law = "power", A = 5.0, B = -0.2, e0 = 7.5 }
permeability = { law = "power", C = 1.0e-5, D = 4.0 }
[[deposit]]
material = "tailings"
height = 10.0
[boundaries]
top = "surcharge"
bottom = "impervious"
[time]
max_step = 5.0
output = [10.0]
[numerics]
scheme = "adaptive"
)");
  ASSERT_EQ(slurox("check case.toml"), 0) << err_;
  EXPECT_NE(out_.find("    tailings:"), std::string::npos) << out_;
  EXPECT_NE(out_.find("Z from e0 = 7.5"), std::string::npos) << out_;
  // E = e0, and k there C E^D.
  EXPECT_NE(out_.find("E = 7.5, k there 0.0316406"), std::string::npos) << out_;
  // The solids of a layer placed at E: H / (1 + E).
  EXPECT_NE(out_.find("layer 1: tailings, height 10, solids height 1.17647"), std::string::npos)
      << out_;
  // Its own keys, not the legacy entry's values of the one soil it runs as.
  EXPECT_NE(out_.find("[[deposit]] 1\n       material            tailings\n"
                      "       height              10 length unit\n"),
            std::string::npos)
      << out_;
  // Each constant of a law is named by its law, directly under the material.
  EXPECT_NE(out_.find("[materials.tailings]\n       GS                  2.65 -\n"
                      "       compressibility.law power\n       compressibility.A   5 -\n"),
            std::string::npos)
      << out_;
  EXPECT_NE(out_.find("       permeability.C      1e-05 length unit/time unit\n"),
            std::string::npos)
      << out_;
  EXPECT_NE(out_.find("       column              the deposit's layers, from the base up\n"),
            std::string::npos)
      << out_;
  EXPECT_EQ(out_.find("26 values"), std::string::npos) << out_;
}

TEST_F(CliRun, StopsOfTheRunGiveTheirStatusAndReason) {
  CaseText c;
  c.ME = "7.9";  // just below E0
  c.output = {"1.0"};
  write_case(c.toml());
  EXPECT_EQ(slurox("run case.toml --output-dir out --quiet"), 4);
  EXPECT_NE(out_.find("slurox: stopped: a node reached the minimum void ratio ME (status 4)"),
            std::string::npos)
      << out_;
  // The reason, from the console's last lines.
  EXPECT_NE(out_.find("    PROGRAM STOPS FOR REACHING MINIMUM VOID RATIO!"), std::string::npos)
      << out_;
  EXPECT_NE(out_.find("REACH THE MINIMUM VOID RATIO AT NODE"), std::string::npos) << out_;
  std::string header;
  // The results up to the stop are kept: the starting state and the stop.
  EXPECT_EQ(csv_rows(dir_ / "out" / "timeseries.csv", header).size(), 2u);
  const std::string ts = read(dir_ / "out" / "ts.out");
  EXPECT_NE(ts.find(" THE TOTAL HEIGHT OF SOIL SOLID IS "), std::string::npos);
  const auto json = nlohmann::json::parse(read(dir_ / "out" / "summary.json"));
  EXPECT_EQ(json["ending"], "minimum_void_ratio");
  EXPECT_EQ(json["status"], 4);
  EXPECT_NE(json["message"].get<std::string>().find("reached the minimum void ratio"),
            std::string::npos)
      << json["message"];

  // A folder where the run writes a file refuses the run before anything is
  // written, and says so (not that the input was refused); --force removes
  // no folder.
  c.ME = "0.5";
  write_case(c.toml());
  for (const char* name : {"input", "vd.out", "summary.json"}) {
    SCOPED_TRACE(name);
    fs::remove_all(dir_ / "blocked");
    fs::create_directories(dir_ / "blocked" / name);
    EXPECT_EQ(slurox("run case.toml --output-dir blocked --quiet --force"), 2);
    EXPECT_NE(err_.find("cannot run in the folder blocked: " + std::string(name) +
                        " is a folder there, where the run writes a file of that name"),
              std::string::npos)
        << err_;
    EXPECT_EQ(out_, "");
    EXPECT_TRUE(fs::is_directory(dir_ / "blocked" / name));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "blocked"), fs::directory_iterator()),
              1);
  }
}

// On a terminal stderr shows one line redrawn in place, cleared before the
// summary; --quiet shows none.
TEST_F(CliRun, ProgressLineOnlyOnATerminal) {
  write_case(CaseText{}.toml());
  std::string shown;
  ASSERT_EQ(slurox_on_terminal("run case.toml -o out", shown), 0);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), '\r');
  EXPECT_EQ(shown.find('\n'), std::string::npos) << shown;  // one line, never a new one
  EXPECT_NE(shown.find("  t = "), std::string::npos) << shown;
  EXPECT_NE(shown.find(" of 20 "), std::string::npos) << shown;  // against the last output time
  EXPECT_NE(shown.find("steps 1"), std::string::npos) << shown;
  // Cleared: the last draw is blanks between two '\r'.
  const std::size_t last = shown.rfind('\r', shown.size() - 2);
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(shown.back(), '\r');
  EXPECT_EQ(shown.find_first_not_of(' ', last + 1), shown.size() - 1) << shown;
  EXPECT_EQ(out_.rfind("slurox: the last output time was reached\n", 0), 0u) << out_;

  ASSERT_EQ(slurox_on_terminal("run case.toml -o out --force --quiet", shown), 0);
  EXPECT_EQ(shown, "");
}

}  // namespace

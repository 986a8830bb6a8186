// The program as a user runs it: a small case in a temporary directory, the
// exit statuses, the files it leaves and the CSV tables.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A 1 m slurry of the example's soil: E0 = 5 x 0.1^-0.2 = 5 x 10^0.2.
constexpr double kE0 = 5.0 * 1.5848931924611136;

std::string small_case(const std::string& ME, const std::string& output) {
  return "# a small slurry\n"
         "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\nGW = 9.81\n"
         "[layer]\nH0 = 1.0\nME = " +
         ME +
         "\n[boundaries]\ntop = \"surcharge\"\nbottom = \"impervious\"\n"
         "[time]\nmax_step = 1.0\noutput = " +
         output + "\n";
}

class CliRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("slurox_cli_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write_case(const std::string& text) {
    const fs::path path = dir_ / "case.toml";
    std::ofstream(path) << text;
    return path;
  }

  // Runs the program with `arguments` in the temporary directory; returns its
  // exit status, with stdout and stderr kept in out_ and err_.
  int slurox(const std::string& arguments) {
    const std::string command = "cd '" + dir_.string() + "' && '" SLUROX_CLI_PATH "' " + arguments +
                                " > stdout.txt 2> stderr.txt";
    const int status = std::system(command.c_str());
    out_ = read(dir_ / "stdout.txt");
    err_ = read(dir_ / "stderr.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  static std::vector<std::vector<double>> csv_rows(const fs::path& path, std::string& header) {
    std::ifstream file(path);
    std::getline(file, header);
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(file, line);) {
      std::vector<double> row;
      std::istringstream fields(line);
      for (std::string field; std::getline(fields, field, ',');) row.push_back(std::stod(field));
      rows.push_back(row);
    }
    return rows;
  }

  fs::path dir_;
  std::string out_, err_;
};

TEST_F(CliRun, RunWritesTheResultFilesAndTables) {
  write_case(small_case("0.5", "[1.0, 5.0, 20.0]"));
  ASSERT_EQ(slurox("run case.toml --output-dir out --quiet"), 0) << err_;
  EXPECT_EQ(out_, "");  // quiet: no console records
  EXPECT_NE(err_.find("slurox: the last output time was reached"), std::string::npos) << err_;

  const fs::path out = dir_ / "out";
  for (const char* name : {"input", "vd.out", "ts.out", "tc.out", "heights.out", "voids.out",
                           "profiles.csv", "timeseries.csv"}) {
    EXPECT_TRUE(fs::is_regular_file(out / name)) << name;
  }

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
  EXPECT_EQ(header, "time,node,elevation,void_ratio");
  ASSERT_EQ(profiles.size(), 4u * 51u);
  for (std::size_t n = 0; n < 4; ++n) {
    for (std::size_t r = 0; r < 51; ++r) {
      const auto& row = profiles[n * 51 + r];
      ASSERT_EQ(row.size(), 4u);
      EXPECT_EQ(row[0], times[n]);
      EXPECT_EQ(row[1], 51.0 - r);  // labels from the top node down
      if (r == 0) {
        EXPECT_EQ(row[2], series[n][1]);  // the top node is the column's height
      } else {
        EXPECT_LT(row[2], profiles[n * 51 + r - 1][2]);
      }
      if (r == 50) {
        EXPECT_EQ(row[2], 0.0);  // the base stays put
      }
      if (n == 0) {
        EXPECT_NEAR(row[3], kE0, 1e-12);  // a uniform slurry at E0
      } else {
        EXPECT_LE(row[3], kE0 * (1.0 + 1e-12));
      }
    }
  }
  // The base consolidates first: below E0 by the last output time.
  EXPECT_LT(profiles[3 * 51 + 50][3], kE0 - 0.1);
}

TEST_F(CliRun, ConsoleRecordsGoToStdoutWithoutQuiet) {
  write_case(small_case("0.5", "[1.0]"));
  ASSERT_EQ(slurox("run case.toml"), 0) << err_;
  // The default output directory is named after the case file.
  EXPECT_TRUE(fs::is_regular_file(dir_ / "case-results" / "timeseries.csv"));
  EXPECT_NE(out_.find(" E0 = "), std::string::npos);
  EXPECT_EQ(err_.find(" E0 = "), std::string::npos);  // the summary alone on stderr
  EXPECT_EQ(err_.rfind("slurox: the last output time was reached\n", 0), 0u) << err_;
}

TEST_F(CliRun, BadCaseFileIsRefusedBeforeTheRun) {
  write_case(small_case("-1.0", "[1.0]"));
  EXPECT_EQ(slurox("run case.toml --output-dir out"), 2);
  EXPECT_NE(err_.find("case.toml:12:6: [layer] ME = -1 is out of range"), std::string::npos)
      << err_;
  EXPECT_NE(err_.find("slurox: 1 problem in the case file case.toml"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "out"));
  EXPECT_EQ(slurox("check case.toml"), 2);
  EXPECT_EQ(slurox("run missing.toml"), 2);
  EXPECT_NE(err_.find("missing.toml: cannot open the case file"), std::string::npos) << err_;
}

TEST_F(CliRun, BadCommandLineIsStatusTwo) {
  EXPECT_EQ(slurox(""), 2);
  EXPECT_EQ(slurox("run"), 2);
  EXPECT_EQ(slurox("run case.toml --no-such-option"), 2);
  EXPECT_EQ(slurox("frobnicate"), 2);
  EXPECT_EQ(slurox("--help"), 0);
  EXPECT_NE(out_.find("run"), std::string::npos);
  EXPECT_EQ(slurox("--version"), 0);
  EXPECT_EQ(out_.rfind("slurox ", 0), 0u);
}

TEST_F(CliRun, CheckDescribesAGoodCase) {
  write_case(small_case("0.5", "[1.0, 5.0]"));
  ASSERT_EQ(slurox("check case.toml"), 0) << err_;
  EXPECT_NE(out_.find("case.toml: a valid case"), std::string::npos) << out_;
  // The 26 values in the entry's order, codes in words.
  EXPECT_NE(out_.find("    8  H0                  1\n"), std::string::npos) << out_;
  EXPECT_NE(out_.find("   10  bottom code         1  impervious\n"), std::string::npos) << out_;
  EXPECT_NE(out_.find("   20  OPT                 1, 5\n"), std::string::npos) << out_;
  EXPECT_NE(out_.find("   21  continue code       2  new uniform slurry at E0\n"),
            std::string::npos)
      << out_;
  EXPECT_FALSE(fs::exists(dir_ / "case-results"));
}

TEST_F(CliRun, StopsOfTheRunGiveTheirStatus) {
  // ME just below E0 = 7.92: the nodes below the draining top pass it in the
  // first days.
  write_case(small_case("7.9", "[1.0]"));
  EXPECT_EQ(slurox("run case.toml --output-dir out --quiet"), 4);
  EXPECT_NE(err_.find("PROGRAM STOPS FOR REACHING MINIMUM VOID RATIO!"), std::string::npos) << err_;
  EXPECT_NE(err_.find("a node reached the minimum void ratio"), std::string::npos) << err_;
  std::string header;
  // The results up to the stop are kept: the starting state and the stop.
  EXPECT_EQ(csv_rows(dir_ / "out" / "timeseries.csv", header).size(), 2u);

  // A result file that cannot be created refuses the run.
  write_case(small_case("0.5", "[1.0]"));
  fs::create_directories(dir_ / "blocked" / "input");
  EXPECT_EQ(slurox("run case.toml --output-dir blocked --quiet"), 2);
  EXPECT_NE(err_.find("UNABLE TO OPEN THE FILE input"), std::string::npos) << err_;
}

}  // namespace

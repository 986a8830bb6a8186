// The bundled examples through the program: each runs to an end, exit status
// 0, with no figure of its result files a NaN or an infinity, and `check`
// shows what each is given.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string lower_text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

TEST(Examples, EachRunsToAnEndWithFiniteResults) {
  const fs::path dir = fs::temp_directory_path() / ("slurox_examples_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::size_t ran = 0;
  for (const auto& entry : fs::directory_iterator(SLUROX_EXAMPLES_DIR)) {
    const std::string name = entry.path().stem().string();
    if (entry.path().extension() != ".toml" || name.rfind("sweep_", 0) == 0) continue;  // sweeps
    const std::string command = "'" SLUROX_CLI_PATH "' run '" + entry.path().string() + "' -o '" +
                                (dir / name).string() + "' --quiet > '" +
                                (dir / (name + ".txt")).string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << name << "\n" << lower_text_of(dir / (name + ".txt"));
    for (const char* file : {"vd.out", "ts.out", "tc.out", "timeseries.csv", "profiles.csv"}) {
      const std::string text = lower_text_of(dir / name / file);
      EXPECT_FALSE(text.empty() && std::string(file) != "tc.out") << name << " " << file;
      EXPECT_EQ(text.find("nan"), std::string::npos) << name << " " << file;
      EXPECT_EQ(text.find("inf"), std::string::npos) << name << " " << file;
    }
    ++ran;
  }
  EXPECT_GE(ran, 7u);
  fs::remove_all(dir);
}

// `slurox check` shows the values the case file adds to the 26 of the run:
// the loads, the schedule, the crust, the bound on the steps, the numerics.
TEST(Examples, CheckShowsWhatTheRunIsGiven) {
  const fs::path out = fs::temp_directory_path() / ("slurox_check_" + std::to_string(::getpid()));
  const auto check = [&](const char* example) {
    const std::string command = "'" SLUROX_CLI_PATH "' check '" SLUROX_EXAMPLES_DIR "/" +
                                std::string(example) + "' > '" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << example;
    return lower_text_of(out);
  };
  const std::string pond = check("filled_pond.toml");
  for (const char* line :
       {"   18  staged-filling code 1  yes\n", "filling schedule, ns = 4 stages:\n",
        "       stage 1             from 0 to 300 at the rate 0.01 (3 at e0)\n",
        "       stage 2             pause from 300 to 450\n",
        "       stage 4             a layer of 1 at e0, placed at 730\n",
        "       max_steps           1000000\n", "       scheme              legacy\n"}) {
    EXPECT_NE(pond.find(line), std::string::npos) << line << pond;
  }
  const std::string cap = check("capped_deposit.toml");
  EXPECT_NE(cap.find("    9  top code            2  surcharge lt = 20\n"), std::string::npos) << cap;
  EXPECT_NE(cap.find("       lt (surcharge)      20\n"), std::string::npos) << cap;
  const std::string drain = check("underdrain.toml");
  EXPECT_NE(drain.find("   10  bottom code         2  pressure-head, hb = 4\n"), std::string::npos)
      << drain;
  const std::string dry = check("drying_crust.toml");
  EXPECT_NE(dry.find("    9  top code            1  evaporation at the rate vt = 0.005\n"),
            std::string::npos)
      << dry;
  EXPECT_NE(dry.find("       a, b, c, d          1, 1, 0.1, 0.4\n"), std::string::npos) << dry;
  fs::remove(out);
}

}  // namespace

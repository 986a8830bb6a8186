// Cases the program refuses: each mistake gives its message on stderr, exit
// status 2 and no result folder.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A good case; each bad case below replaces one line of it.
std::string good_case(const std::string& replaced, const std::string& by) {
  std::string text =
      "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\nGW = 9.81\n"
      "[layer]\nH0 = 1.0\nME = 0.5\n"
      "[boundaries]\ntop = \"surcharge\"\nbottom = \"impervious\"\n"
      "[time]\nmax_step = 1.0\noutput = [1.0, 5.0]\n";
  if (!replaced.empty()) {
    const std::size_t at = text.find(replaced);
    EXPECT_NE(at, std::string::npos) << replaced;
    if (at != std::string::npos) text.replace(at, replaced.size(), by);
  }
  return text;
}

class CliRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("slurox_refusal_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  int run_case(const std::string& text) {
    std::ofstream(dir_ / "case.toml") << text;
    const std::string command = "cd '" + dir_.string() + "' && '" SLUROX_CLI_PATH
                                "' run case.toml -o out > stdout.txt 2> stderr.txt";
    const int status = std::system(command.c_str());
    std::ifstream file(dir_ / "stderr.txt");
    std::ostringstream text_read;
    text_read << file.rdbuf();
    err_ = text_read.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
  std::string err_;
};

TEST_F(CliRefusal, EachMistakeIsNamedAndNothingIsWritten) {
  struct Bad {
    std::string replaced, by, message;
  };
  const Bad cases[] = {
      {"GW = 9.81\n", "", "case.toml:1:1: [material] lacks the key GW"},
      {"C = 1.0e-5", "C = 0", "case.toml:5:5: [material] C = 0 is out of range"},
      {"H0 = 1.0", "H0 = -1.0", "case.toml:10:6: [layer] H0 = -1 is out of range"},
      {"ME = 0.5", "ME = 9.0", "case.toml:11:6: [layer] ME = 9 is out of range: expected a "
                               "number > 0 and below E0"},
      {"bottom = \"impervious\"", "bottom = \"drained\"",
       "case.toml:14:10: [boundaries] bottom = \"drained\" is not known"},
      {"output = [1.0, 5.0]", "output = [5.0, 1.0]",
       "case.toml:17:16: [time] output, entry 2 = 1: output times must ascend"},
      {"max_step = 1.0", "max_step = \"one\"", "case.toml:16:12: [time] max_step: expected a "
                                               "number > 0 (largest time step), found a string"},
      {"[time]", "[paths]\ndesiccation = \"yes\"\n[time]",
       "case.toml:16:15: [paths] desiccation: the desiccation path needs crust constants"},
      {"[time]", "[continuation]\nprofile = [[0.0, 3.0]]\n[time]",
       "case.toml:16:11: [continuation] profile holds 1 pairs"},
      {"[time]", "[times]\n[time]", "case.toml:15:2: unknown section [times]"},
  };
  for (const Bad& bad : cases) {
    EXPECT_EQ(run_case(good_case(bad.replaced, bad.by)), 2) << bad.message;
    EXPECT_NE(err_.find(bad.message), std::string::npos) << bad.message << "\n" << err_;
    EXPECT_FALSE(fs::exists(dir_ / "out")) << bad.message;
  }
  // The good case itself runs.
  EXPECT_EQ(run_case(good_case("", "")), 0) << err_;
  EXPECT_TRUE(fs::exists(dir_ / "out" / "vd.out"));
}

}  // namespace

// Cases the program refuses: each mistake gives its message on stderr, exit
// status 2 and no result folder, from `check` as from `run`: the run refuses
// nothing that the check passes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/program_folder.h"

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

class CliRefusal : public slurox::test::ProgramFolder {
 protected:
  int run_case(const std::string& text, const std::string& command_word = "run") {
    std::ofstream(dir_ / "case.toml") << text;
    return slurox(command_word + " case.toml" + (command_word == "run" ? " -o out" : ""));
  }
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
       "case.toml:16:15: [paths] desiccation: the desiccation path needs the constants of the "
       "drying crust"},
      // E0 = A1 Z1^B1 overflows although A1 is in range: the run would write
      // its echo before it found out.
      {"A1 = 5.0", "A1 = 1.5e308", "case.toml:2:6: [material] A1 = 1.5e+308: with Z1 = 0.1 and "
                                   "B1 = -0.2 the void ratio at zero effective stress E0 = A1 "
                                   "Z1^B1 = inf is not a finite number > 0"},
      // An earlier run whose echo file holds a void ratio that is not a number.
      {"[time]", "[continuation]\ncontinue_from = \"earlier\"\n[time]",
       "case.toml:16:17: [continuation] continue_from, point 2 from the bottom of "},
      {"[time]", "[continuation]\ncontinue_from = \"earlier\"\n[time]",
       " earlier/input: void ratio nan is out of range: expected a number > 0"},
      {"[time]", "[continuation]\nprofile = [[0.0, 3.0]]\n[time]",
       "case.toml:16:11: [continuation] profile holds 1 pairs"},
      {"[time]", "[times]\n[time]", "case.toml:15:2: unknown section [times]"},
  };
  fs::create_directories(dir_ / "earlier");
  std::ofstream(dir_ / "earlier" / "input")
      << "    7.9     1.0\r\n    nan     0.5\r\n    3.0     0.0\r\n"
         " 1.0\t\tFINAL HEIGHT OF SOIL\r\n 20.\t\tSTOPPING TIME\r\n";
  for (const Bad& bad : cases) {
    for (const char* command : {"check", "run"}) {
      EXPECT_EQ(run_case(good_case(bad.replaced, bad.by), command), 2) << bad.message;
      EXPECT_NE(err_.find(bad.message), std::string::npos) << bad.message << "\n" << err_;
      EXPECT_FALSE(fs::exists(dir_ / "out")) << bad.message;
    }
  }
  // A case path that is a folder is named as one.
  fs::create_directories(dir_ / "folder.toml");
  slurox("check folder.toml");
  EXPECT_EQ(err_, "folder.toml: is a folder, not a case file\n"
                  "slurox: 1 problem in the case file folder.toml\n");
  // The good case itself runs.
  EXPECT_EQ(run_case(good_case("", "")), 0) << err_;
  EXPECT_TRUE(fs::exists(dir_ / "out" / "vd.out"));
}

}  // namespace

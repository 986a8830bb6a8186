// Every bundled example runs to an end through the program: exit status 0,
// and no figure of its result files is a NaN or an infinity.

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
    if (entry.path().extension() != ".toml") continue;
    const std::string name = entry.path().stem().string();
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

}  // namespace

// Signals sent to the program as a user or a scheduler sends them: SIGINT,
// SIGTERM and SIGHUP to a run or a sweep under way end it as a cancelled run
// with every file of its end written, the summary saying which signal, and
// the status 128 + the signal; a limit on the size of a file makes the
// program say that its results could not be written, as on a full disk,
// rather than end by SIGXFSZ with nothing said.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/run/run_fixture.h"

namespace {

namespace fs = std::filesystem;
using slurox::test::read_bytes;

// The tailings slurry with a step of a hundredth of a day: some 600000
// steps, most of a minute; a signal reaches it long before its end.
constexpr const char* kSlowCase =
    "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\nGW = 9.81\n"
    "[layer]\nH0 = 10.0\nME = 0.5\n"
    "[boundaries]\ntop = \"surcharge\"\nbottom = \"impervious\"\n"
    "[time]\nmax_step = 0.01\noutput = [10.0, 100.0, 1000.0, 10000.0]\n"
    "[numerics]\nscheme = \"legacy\"\n";  // whose small steps make a run of seconds

// The program started in `dir` with `arguments`, stdout and stderr into
// stdout.txt and stderr.txt there; `file_size_limit` bytes, when given, is
// the most any file it writes may take.
pid_t start_program(const fs::path& dir, const std::vector<std::string>& arguments,
                    rlim_t file_size_limit = RLIM_INFINITY) {
  const pid_t child = fork();
  if (child != 0) return child;
  if (chdir(dir.c_str()) != 0) _exit(127);
  if (!std::freopen("stdout.txt", "w", stdout) || !std::freopen("stderr.txt", "w", stderr)) {
    _exit(127);
  }
  // As the shell of a user starts it: every signal at its default action.
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) signal(s, SIG_DFL);
  const rlimit limit{file_size_limit, file_size_limit};
  setrlimit(RLIMIT_FSIZE, &limit);
  std::vector<char*> argv{const_cast<char*>(SLUROX_CLI_PATH)};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(SLUROX_CLI_PATH, argv.data());
  _exit(127);
}

// Waits for the program; its exit status, or -1 when a signal ended it.
int wait_for(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until `file` exists (the program has begun its run), at most a
// minute.
bool wait_until_exists(const fs::path& file) {
  for (int k = 0; k < 6000; ++k) {
    if (fs::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The last line of a text that begins with a number (the steady state's
// rows of profiles.csv follow its listings).
std::string last_line(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::string last;
  while (std::getline(in, line)) {
    if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) != 0)) last = line;
  }
  return last;
}

struct Signal {
  int number;
  const char* name;
  int status;
};
constexpr Signal kSignals[] = {{SIGINT, "SIGINT", 130}, {SIGTERM, "SIGTERM", 143},
                               {SIGHUP, "SIGHUP", 129}};

TEST(Interruption, ARunEndsAsACancelledRunWithItsFilesWhole) {
  for (const Signal& s : kSignals) {
    SCOPED_TRACE(s.name);
    slurox::test::TemporaryDirectory dir;
    std::ofstream(dir.path() / "slow.toml") << kSlowCase;
    const pid_t child = start_program(dir.path(), {"run", "slow.toml", "-o", "out", "-q"});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(wait_until_exists(dir.path() / "out" / "console.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // some steps in
    kill(child, s.number);
    EXPECT_EQ(wait_for(child), s.status);

    const fs::path out = dir.path() / "out";
    const std::string said = read_bytes(dir.path() / "stdout.txt");
    EXPECT_NE(said.find(std::string("slurox: interrupted by ") + s.name + "\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("slurox: cancelled before its end\n"), std::string::npos) << said;
    const auto summary = nlohmann::json::parse(read_bytes(out / "summary.json"));
    EXPECT_EQ(summary["ending"], "cancelled");
    // An interrupted run's balance may not have closed: its note follows.
    const std::string message = summary["message"].get<std::string>();
    const std::string said_first = std::string("interrupted by ") + s.name;
    EXPECT_EQ(message.substr(0, message.find(';')), said_first) << message;
    const double end = summary["final_time"].get<double>();
    EXPECT_GT(end, 0.0);
    EXPECT_LT(end, 10000.0);
    // The files are those of one end at that time: the input with its final
    // column, the tables and the figures.
    const std::string input = read_bytes(out / "input");
    EXPECT_NE(input.find("FINAL HEIGHT OF SOIL"), std::string::npos);
    EXPECT_NE(input.find("STOPPING TIME"), std::string::npos);
    EXPECT_EQ(std::stod(last_line(read_bytes(out / "history.csv"))), end);
    EXPECT_EQ(std::stod(last_line(read_bytes(out / "timeseries.csv"))), end);
    EXPECT_EQ(std::stod(last_line(read_bytes(out / "profiles.csv"))), end);
    for (const char* figure : {"profiles.svg", "height.svg", "excess-pressure.svg"}) {
      const std::string svg = read_bytes(out / figure);
      EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n") << figure;
    }
  }
}

// Four slow cases on two threads: the two under way are cancelled, the
// others never begun; the table holds the rows of the two.
TEST(Interruption, ASweepRunsNoFurtherCaseAndWritesTheRowsOfThoseBegun) {
  for (const Signal& s : {kSignals[0], kSignals[1]}) {
    SCOPED_TRACE(s.name);
    slurox::test::TemporaryDirectory dir;
    std::ofstream(dir.path() / "slow.toml") << kSlowCase;
    std::ofstream(dir.path() / "sweep.toml")
        << "case = \"slow.toml\"\n[vary]\n\"material.C\" = [1e-5, 2e-5, 3e-5, 4e-5]\n";
    const pid_t child =
        start_program(dir.path(), {"sweep", "sweep.toml", "-o", "out", "-j", "2", "--files", "-q"});
    ASSERT_GT(child, 0);
    ASSERT_TRUE(wait_until_exists(dir.path() / "out" / "case-0001" / "console.log"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(child, s.number);
    EXPECT_EQ(wait_for(child), s.status);

    const std::string said = read_bytes(dir.path() / "stdout.txt");
    EXPECT_NE(said.find(std::string("slurox: interrupted by ") + s.name +
                        ": 2 of 4 cases not run, 2 cancelled\n"),
              std::string::npos)
        << said;
    std::istringstream table(read_bytes(dir.path() / "out" / "sweep.csv"));
    std::vector<std::string> rows;
    for (std::string line; std::getline(table, line);) {
      if (line.rfind('#', 0) != 0) rows.push_back(line);  // the units line, as readers skip it
    }
    ASSERT_EQ(rows.size(), 3u);  // the header and the two cases begun
    for (std::size_t k = 1; k < rows.size(); ++k) {
      EXPECT_EQ(rows[k].rfind(std::to_string(k - 1) + ",", 0), 0u) << rows[k];
      EXPECT_NE(rows[k].find(",cancelled,0,"), std::string::npos) << rows[k];
    }
    // The cases begun wrote the files of their end; the others nothing.
    for (const char* folder : {"case-0000", "case-0001"}) {
      const std::string input = read_bytes(dir.path() / "out" / folder / "input");
      EXPECT_NE(input.find("STOPPING TIME"), std::string::npos) << folder;
    }
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "case-0002"));
    EXPECT_FALSE(fs::exists(dir.path() / "out" / "case-0003"));
  }
}

// A limit of 8 KB on the size of a file: the program's files cannot take
// the run, and it says so as on a full disk (status 1), where SIGXFSZ would
// have ended it with nothing said.
TEST(Interruption, ALimitOnTheSizeOfAFileIsReportedAsAFullDisk) {
  slurox::test::TemporaryDirectory dir;
  std::ofstream(dir.path() / "case.toml")
      << "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\n"
         "GW = 9.81\n[layer]\nH0 = 1.0\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\n"
         "bottom = \"impervious\"\n[time]\nmax_step = 1.0\noutput = [1.0, 5.0, 20.0]\n";
  for (const char* command : {"run", "plot"}) {
    SCOPED_TRACE(command);
    const std::vector<std::string> arguments =
        std::string(command) == "run" ? std::vector<std::string>{"run", "case.toml", "-o", "out"}
                                      : std::vector<std::string>{"plot", "whole", "-o", "small"};
    if (std::string(command) == "plot") {
      ASSERT_EQ(wait_for(start_program(dir.path(), {"run", "case.toml", "-o", "whole", "-q"})), 0);
    }
    EXPECT_EQ(wait_for(start_program(dir.path(), arguments, 8192)), 1);
    const std::string said = read_bytes(dir.path() / "stdout.txt") +
                             read_bytes(dir.path() / "stderr.txt");
    EXPECT_NE(said.find(std::string(command) == "run"
                            ? "slurox: the results could not be written in out (cannot write"
                            : "slurox: cannot draw the figures: cannot write all of small-"),
              std::string::npos)
        << said;
  }
}

}  // namespace

#pragma once
// What the tests of SLUROX as a host meets it share: the 26 arguments of a run
// as a host holds them, and a child process in which to call it (a stop ends
// the process that called SLUROX, and its files live in the current
// directory): each child works in a directory of its own, with its console in
// the file "console" there; the parent checks the status and the files.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "slurox/slurox.h"

namespace slurox::test {

// The 26 arguments of a run of a 10 m slurry, as a host holds them.
struct HostCall {
  double A1 = 5.0, B1 = -0.2, Z1 = 0.1, C = 1.0e-5, D = 4.0, GS = 2.65, GW = 9.81, H0 = 10.0;
  int32_t top_code = 2, bottom_code = 1;
  double ME = 0.5, starting_time = 0.0, MAXDT = 50.0;
  int32_t ND = 0;
  std::vector<double> ZNODE = std::vector<double>(SLUROX_NODE_CAPACITY, 0.0);
  std::vector<double> ERATIO = std::vector<double>(SLUROX_NODE_CAPACITY, 0.0);
  int32_t desiccation_code = 2, staged_filling_code = 2, NO = 1;
  std::vector<double> OPT = std::vector<double>(50, 10.0);
  int32_t continue_code = 2;
  std::vector<double> RNODE = std::vector<double>(SLUROX_RESULT_ROWS * 52, 0.0);
  std::vector<double> RELEV = std::vector<double>(SLUROX_RESULT_ROWS * 52, 0.0);
  std::vector<double> RVOID = std::vector<double>(SLUROX_RESULT_ROWS * 52, 0.0);
  std::vector<double> RHEIGHT = std::vector<double>(52, 0.0);
  std::vector<double> RTIME = std::vector<double>(52, 0.0);

  void call() {
    SLUROX(&A1, &B1, &Z1, &C, &D, &GS, &GW, &H0, &top_code, &bottom_code, &ME, &starting_time,
           &MAXDT, &ND, ZNODE.data(), ERATIO.data(), &desiccation_code, &staged_filling_code, &NO,
           OPT.data(), &continue_code, RNODE.data(), RELEV.data(), RVOID.data(), RHEIGHT.data(),
           RTIME.data());
  }
};

// What a child ends with when the body returns: not a status of a stop.
inline constexpr int kReturned = 99;

// How a child that ran a body ended: its exit status and what it wrote on its
// standard output (the console of the exported routines) and standard error.
struct ChildEnd {
  int status = -1;
  std::string console;
  std::string errors;
};

// Runs body in a child process whose standard output and error go to files
// of a temporary directory, for a body that may end the process.
template <class Body>
ChildEnd run_in_child(Body body) {
  std::string name = (std::filesystem::temp_directory_path() / "slurox_child_XXXXXX").string();
  if (mkdtemp(name.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed";
    return {};
  }
  const std::filesystem::path directory = name;
  const std::string out = (directory / "stdout").string(), err = (directory / "stderr").string();
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (std::freopen(out.c_str(), "w", stdout) == nullptr ||
        std::freopen(err.c_str(), "w", stderr) == nullptr) {
      _exit(98);
    }
    body();
    std::fflush(nullptr);
    _exit(kReturned);
  }
  ChildEnd end;
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  end.status = WEXITSTATUS(status);
  const auto read = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  end.console = read(out);
  end.errors = read(err);
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
  return end;
}

// A directory of its own for each test, and children that work in it.
class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (std::filesystem::temp_directory_path() / "slurox_host_XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    directory_ = name;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }

  // Runs body in a child whose working directory is `folder` (created, under
  // the test's directory) and whose standard output is its file "console";
  // returns the child's exit status.
  template <class Body>
  int status_of(Body body, const std::string& folder = ".") {
    const std::filesystem::path where = directory_ / folder;
    std::filesystem::create_directories(where);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      if (chdir(where.c_str()) != 0 || std::freopen("console", "w", stdout) == nullptr) {
        _exit(98);
      }
      body();
      std::fflush(nullptr);
      _exit(kReturned);
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    return WEXITSTATUS(status);
  }
  int status_of(HostCall& host) {
    return status_of([&host] { host.call(); });
  }

  bool exists(const std::string& name) const { return std::filesystem::exists(directory_ / name); }

  std::string text(const std::string& name) const {
    std::ifstream in(directory_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The records of a file without their CR LF; an unfinished last record too.
  std::vector<std::string> records(const std::string& name) const {
    const std::string all = text(name);
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = all.find("\r\n", start)) != std::string::npos; start = end + 2) {
      out.push_back(all.substr(start, end - start));
    }
    if (start < all.size()) out.push_back(all.substr(start));
    return out;
  }

  std::filesystem::path directory_;
};

}  // namespace slurox::test

#pragma once
// What the tests of the program as a user runs it share: a temporary folder
// of its own for each test, and the program run in it, its exit status
// returned and what it wrote on stdout and stderr kept.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/run/run_fixture.h"

namespace slurox::test {

class ProgramFolder : public ::testing::Test {
 private:
  TemporaryDirectory folder_;

 protected:
  const std::filesystem::path dir_ = folder_.path();
  std::string out_, err_;

  // Runs `command` in the folder; returns its exit status.
  int shell(const std::string& command) const {
    const int status = std::system(("cd '" + dir_.string() + "' && " + command).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Runs the program with `arguments` in the folder; returns its exit
  // status, with stdout and stderr kept in out_ and err_.
  int slurox(const std::string& arguments) {
    const int status =
        shell("'" SLUROX_CLI_PATH "' " + arguments + " > stdout.txt 2> stderr.txt");
    out_ = read(dir_ / "stdout.txt");
    err_ = read(dir_ / "stderr.txt");
    return status;
  }

  static std::string read(const std::filesystem::path& path) { return read_bytes(path); }
};

}  // namespace slurox::test

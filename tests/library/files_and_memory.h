#pragma once
// A run into a folder of files and the same run in memory, for the tests of
// the library: the two must give the same Result to the last bit and the same
// console, and the run in memory must write no file. It runs in a working
// folder of its own, so that a file it should not write is left there to be
// seen.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "library/same_result.h"
#include "run/run_fixture.h"
#include "slurox/slurox.hpp"

namespace slurox::test {

// Makes `dir` the working folder while it lives.
class InDirectory {
 public:
  explicit InDirectory(const std::filesystem::path& dir) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(before_); }
  InDirectory(const InDirectory&) = delete;
  InDirectory& operator=(const InDirectory&) = delete;

 private:
  std::filesystem::path before_;
};

class FilesAndMemory {
 public:
  // run(options) runs the case with the options given, which are `options`
  // with a folder of files and a console of its own, then without the folder.
  template <class Run>
  FilesAndMemory(const RunOptions& options, Run run) {
    std::ostringstream console_with_files;
    std::ostringstream console_in_memory;
    RunOptions with_files = options;
    with_files.directory = files_.path();
    with_files.console = &console_with_files;
    RunOptions in_memory = options;
    in_memory.directory.reset();
    in_memory.console = &console_in_memory;
    written = run(with_files);
    {
      InDirectory here(cwd_.path());
      kept = run(in_memory);
    }
    same_console_ = console_with_files.str() == console_in_memory.str();
  }

  // The folder of the run with files.
  const std::filesystem::path& files() const { return files_.path(); }

  void expect_the_same() const {
    expect_same_result(written, kept);
    EXPECT_TRUE(std::filesystem::is_empty(cwd_.path())) << "the in-memory run wrote a file";
    EXPECT_TRUE(same_console_);
  }

  Result written;  // with files
  Result kept;     // in memory

 private:
  TemporaryDirectory files_;
  TemporaryDirectory cwd_;
  bool same_console_ = false;
};

}  // namespace slurox::test

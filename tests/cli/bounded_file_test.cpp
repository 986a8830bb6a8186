// A file with a bound on its size takes what is written below the bound,
// fails every write past it, and says so; a write the file system refuses
// fails as on any stream, without taking the bound for the reason.

#include "cli/bounded_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/run/run_fixture.h"

namespace {

namespace fs = std::filesystem;

TEST(BoundedFile, TakesWhatFitsAndRefusesWhatGoesPastTheBound) {
  slurox::test::TemporaryDirectory scratch;
  const fs::path path = scratch.path() / "figure.svg";
  const std::string line(100, 'x');
  struct Case {
    const char* name;
    std::size_t lines;   // lines of 100 bytes written
    bool overflowed;
  };
  const Case cases[] = {{"below the bound", 9, false},
                        {"up to the bound", 10, false},
                        {"past the bound", 50, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      slurox::cli::BoundedFile file(path, 1000);
      ASSERT_NE(file.stream(), nullptr);
      // No buffer: every line reaches the bound as it is written.
      std::setvbuf(file.stream(), nullptr, _IONBF, 0);
      for (std::size_t k = 0; k < c.lines; ++k) {
        std::fwrite(line.data(), 1, line.size(), file.stream());
      }
      EXPECT_EQ(std::ferror(file.stream()) != 0, c.overflowed);
      std::fclose(file.stream());  // as the library closes it
      EXPECT_EQ(file.overflowed(), c.overflowed);
    }
    EXPECT_EQ(fs::file_size(path), std::min<std::size_t>(c.lines, 10) * line.size());
  }
}

TEST(BoundedFile, AFileThatCannotBeCreatedHasNoStreamAndAFullDiskIsNoBound) {
  slurox::test::TemporaryDirectory scratch;
  EXPECT_EQ(slurox::cli::BoundedFile(scratch.path() / "no" / "such.svg", 1000).stream(), nullptr);
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  slurox::cli::BoundedFile full("/dev/full", 1000);
  ASSERT_NE(full.stream(), nullptr);
  std::fputs("<svg/>", full.stream());
  EXPECT_NE(std::fflush(full.stream()), 0);
  EXPECT_FALSE(full.overflowed());
}

}  // namespace

// The folder of a run of the library (RunOptions::directory): nothing is
// written or removed through a symbolic link, an earlier run's files are
// replaced only when the options say so, and the run holds the folder's lock,
// so that a second run into it is refused. Each case is run by both schemes,
// next to a folder "outside" whose files the links point to and which must
// stay as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "case/slurry_case.h"
#include "common/folder_contents.h"
#include "run/run_fixture.h"
#include "slurox/slurox.hpp"

namespace slurox {

// The scheme of a case of the tests, by its name.
[[maybe_unused]] static void PrintTo(Scheme scheme, std::ostream* os) {
  *os << (scheme == Scheme::Legacy ? "legacy" : "adaptive");
}

namespace test {
namespace {

namespace fs = std::filesystem;

// A short case of either scheme: two outputs of a 1 m slurry.
Case short_case(Scheme scheme) {
  Case c = slurry_case();
  c.layer.H0 = 1.0;
  c.times.max_step = 1.0;
  c.times.output = {1.0, 5.0};
  c.numerics.scheme = scheme;
  return c;
}

using slurox::testing::folder_contents;

void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

// The run's folder and, beside it, the folder the links point to.
struct Place {
  fs::path run;
  fs::path outside;
};

struct FolderCase {
  const char* what;
  std::function<void(const Place&)> arrange;
  bool replace;
  int status;            // the run's status
  const char* message;   // a part of the refusal's message
};

const FolderCase kFolderCases[] = {
    {"a fresh folder", [](const Place&) {}, false, 0, ""},
    {"an earlier run", [](const Place& p) { write(p.run / "input", "earlier"); }, false, 2,
     "holds an earlier run (input); set RunOptions::replace"},
    {"an earlier run, replaced", [](const Place& p) { write(p.run / "input", "earlier"); }, true,
     0, ""},
    {"a link to a file outside",
     [](const Place& p) { fs::create_symlink(p.outside / "vd.out", p.run / "vd.out"); }, false, 2,
     "holds an earlier run (the symbolic link vd.out)"},
    {"a link to a file outside, replaced",
     [](const Place& p) { fs::create_symlink(p.outside / "vd.out", p.run / "vd.out"); }, true, 0,
     ""},
    {"a link to a folder outside, replaced",
     [](const Place& p) { fs::create_symlink(p.outside, p.run / "ts.out"); }, true, 0, ""},
    {"a link to nothing",
     [](const Place& p) { fs::create_symlink(p.outside / "missing", p.run / "tc.out"); }, false,
     2, "the symbolic link tc.out"},
    {"a link to nothing, replaced",
     [](const Place& p) { fs::create_symlink(p.outside / "missing", p.run / "tc.out"); }, true, 0,
     ""},
    {"a link in the place of the lock file",
     [](const Place& p) { fs::create_symlink(p.outside / "vd.out", p.run / ".slurox.lock"); },
     false, 2, ".slurox.lock is a symbolic link"},
    {"a link in the place of the lock file, replaced",
     [](const Place& p) { fs::create_symlink(p.outside / "vd.out", p.run / ".slurox.lock"); },
     true, 0, ""},
    {"a folder in the place of a file, replaced",
     [](const Place& p) { fs::create_directories(p.run / "vd.out" / "kept"); }, true, 2,
     "vd.out is a folder there, where the run writes a file of that name"},
    {"no folder", [](const Place& p) { fs::remove(p.run); }, true, 2, "does not exist"},
};

class RunFolder : public ::testing::TestWithParam<Scheme> {
 protected:
  void SetUp() override {
    place_ = {root_.path() / "run", root_.path() / "outside"};
    fs::create_directories(place_.run);
    fs::create_directories(place_.outside);
    for (const char* name : {"vd.out", "summary.json", "profiles.png", "input"}) {
      write(place_.outside / name, std::string("outside ") + name);
    }
    outside_before_ = folder_contents(place_.outside);
  }

  Result run_in(const RunOptions& base) const {
    RunOptions options = base;
    options.directory = place_.run;
    return run(short_case(GetParam()), options);
  }

  void expect_outside_untouched() const {
    EXPECT_EQ(folder_contents(place_.outside), outside_before_);
  }

  TemporaryDirectory root_;
  Place place_;
  std::map<std::string, std::string> outside_before_;
};

TEST_P(RunFolder, NothingIsWrittenThroughALinkNorOverAnEarlierRunUnlessReplaced) {
  for (const FolderCase& c : kFolderCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(place_.run);
    fs::create_directories(place_.run);
    c.arrange(place_);
    const bool existed = fs::exists(place_.run);
    const auto before = existed ? folder_contents(place_.run) : std::map<std::string, std::string>{};
    RunOptions options;
    options.replace = c.replace;
    const Result r = run_in(options);
    EXPECT_EQ(r.summary.status, c.status) << r.message;
    expect_outside_untouched();
    if (c.status != 0) {
      EXPECT_EQ(r.summary.ending, RunEnding::Stopped);
      EXPECT_NE(r.message.find(c.message), std::string::npos) << r.message;
      EXPECT_TRUE(r.history.empty());
      EXPECT_EQ(fs::exists(place_.run), existed);
      if (existed) {
        EXPECT_EQ(folder_contents(place_.run), before);  // not a byte written
      }
      continue;
    }
    // Every file of the run is a file of its own, written in full; the lock
    // is gone with the run.
    for (const char* name : {"input", "vd.out", "heights.out", "voids.out", "ts.out", "tc.out"}) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(place_.run / name)));
    }
    EXPECT_NE(read_bytes(place_.run / "ts.out").find(" THE TOTAL HEIGHT OF SOIL SOLID IS "),
              std::string::npos);
    EXPECT_NE(read_bytes(place_.run / "input"), "earlier");
    EXPECT_FALSE(fs::exists(fs::symlink_status(place_.run / ".slurox.lock")));
  }
}

// A folder another run holds refuses the run, replace or not, before anything
// is written; the holder's own run goes in with the lock it is given.
TEST_P(RunFolder, AFolderHeldByAnotherRunIsRefusedAndTheHolderRunsInIt) {
  write(place_.run / "notes.txt", "mine");
  {
    const FolderLock held(place_.run);
    ASSERT_TRUE(held.held()) << held.problem();
    // A second lock of the folder, in this thread too, is refused.
    const FolderLock second(place_.run);
    EXPECT_FALSE(second.held());
    EXPECT_NE(second.problem().find("another run is writing in the folder"), std::string::npos)
        << second.problem();
    const auto before = folder_contents(place_.run);
    for (bool replace : {false, true}) {
      RunOptions options;
      options.replace = replace;
      const Result r = run_in(options);
      EXPECT_EQ(r.summary.status, 2) << replace;
      EXPECT_NE(r.message.find("another run is writing in the folder " + place_.run.string()),
                std::string::npos)
          << r.message;
      EXPECT_EQ(folder_contents(place_.run), before);
    }
    RunOptions options;
    options.lock = &held;
    const Result r = run_in(options);
    EXPECT_EQ(r.summary.status, 0) << r.message;
    EXPECT_TRUE(fs::exists(place_.run / ".slurox.lock"));  // still the holder's
    // A lock of another folder is no lock of this one.
    const FolderLock other(place_.outside);
    options.lock = &other;
    options.replace = true;
    EXPECT_THROW(run_in(options), std::invalid_argument);
  }
  EXPECT_FALSE(fs::exists(place_.run / ".slurox.lock"));
  EXPECT_EQ(read_bytes(place_.run / "notes.txt"), "mine");
  expect_outside_untouched();
}

// A run that stops lets go of its folder as one that ends does.
TEST_P(RunFolder, AStoppedRunReleasesTheFolder) {
  Case c = short_case(GetParam());
  c.layer.ME = 7.9;  // just below E0: the minimum void ratio stops the run
  RunOptions options;
  options.directory = place_.run;
  const Result stopped = run(c, options);
  ASSERT_NE(stopped.summary.status, 0);
  EXPECT_FALSE(fs::exists(place_.run / ".slurox.lock"));
  const FolderLock after(place_.run);
  EXPECT_TRUE(after.held()) << after.problem();
}

INSTANTIATE_TEST_SUITE_P(BothSchemes, RunFolder,
                         ::testing::Values(Scheme::Legacy, Scheme::Adaptive),
                         [](const auto& info) {
                           return info.param == Scheme::Legacy ? std::string("Legacy")
                                                               : std::string("Adaptive");
                         });

// Runs started together into one fresh folder: one of them writes it, each
// of the others is refused (the folder held, or holding the first one's
// files), whichever order they come in.
TEST(RunFolderThreads, OfRunsStartedTogetherIntoOneFolderOneWritesIt) {
  TemporaryDirectory folder;
  constexpr std::size_t kRuns = 4;
  std::vector<Result> results(kRuns);
  std::latch start(kRuns);
  {
    std::vector<std::jthread> threads;
    for (std::size_t k = 0; k < kRuns; ++k) {
      threads.emplace_back([&, k] {
        Case c = short_case(k % 2 == 0 ? Scheme::Legacy : Scheme::Adaptive);
        c.layer.H0 = 1.0 + 0.25 * static_cast<double>(k);  // each run its own column
        RunOptions options;
        options.directory = folder.path();
        start.arrive_and_wait();
        results[k] = run(c, options);
      });
    }
  }
  const auto written = std::find_if(results.begin(), results.end(),
                                    [](const Result& r) { return r.summary.status == 0; });
  ASSERT_NE(written, results.end());
  for (const Result& r : results) {
    if (&r == &*written) continue;
    EXPECT_EQ(r.summary.status, 2);
    EXPECT_TRUE(r.message.find("another run is writing") != std::string::npos ||
                r.message.find("holds an earlier run") != std::string::npos)
        << r.message;
  }
  // The files are all the one run's: the solids height ts.out closes with.
  char stated[32];
  std::snprintf(stated, sizeof stated, "%.15g", written->summary.solids_height);
  EXPECT_NE(read_bytes(folder.path() / "ts.out").find(stated), std::string::npos) << stated;
  EXPECT_FALSE(fs::exists(folder.path() / ".slurox.lock"));
}

}  // namespace
}  // namespace test
}  // namespace slurox

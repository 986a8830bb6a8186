// The folders the program writes into, as a user meets them: nothing is
// written or removed through a symbolic link (with --force a link in the
// place of a file or a case folder is removed and replaced, what it points to
// left alone; without it the link refuses the command before anything is
// written), and a folder another run holds refuses the command (status 2).
// The links point into a folder "outside" whose files must stay as they are.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "slurox/folder_lock.hpp"
#include "tests/cli/program_folder.h"
#include "tests/common/folder_contents.h"

namespace {

namespace fs = std::filesystem;

std::string case_text(double H0) {
  std::ostringstream text;
  text << "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\n"
          "GW = 9.81\n[layer]\nH0 = "
       << H0
       << "\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\nbottom = \"impervious\"\n"
          "[time]\nmax_step = 1.0\noutput = [1.0, 5.0]\n"
          // the legacy scheme's console, which a full disk cuts
          "[numerics]\nscheme = \"legacy\"\n";
  return text.str();
}

constexpr const char* kSweep =
    "case = \"case.toml\"\n[vary]\n\"material.C\" = [1e-5, 2e-5, 3e-5]\n";

using slurox::testing::folder_contents;

class FolderSafety : public slurox::test::ProgramFolder {
 protected:
  void SetUp() override {
    std::ofstream(dir_ / "case.toml") << case_text(1.0);
    std::ofstream(dir_ / "sweep.toml") << kSweep;
    fs::create_directories(outside_);
    for (const char* name : {"vd.out", "summary.json", "profiles.png"}) {
      std::ofstream(outside_ / name) << "outside " << name;
    }
    outside_before_ = folder_contents(outside_);
  }

  void expect_outside_untouched() const { EXPECT_EQ(folder_contents(outside_), outside_before_); }

  const fs::path outside_ = dir_ / "outside";
  std::map<std::string, std::string> outside_before_;
};

struct LinkCase {
  const char* what;
  const char* command;  // run in the test's folder, the folder written being "F"
  std::function<void(const fs::path& dir)> arrange;
  int status;
  const char* said;     // a part of stderr; for status 0, a file F must hold as its own
};

// A run's folder F, for `slurox plot` to draw into.
void run_into_f(const fs::path& d) {
  const std::string command = "cd '" + d.string() + "' && '" SLUROX_CLI_PATH
                              "' run case.toml -o F -q > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

// Each writer of the program with a link where it writes, without and with
// --force.
const LinkCase kLinkCases[] = {
    {"run: a link to a file in the place of vd.out", "run case.toml -o F -q",
     [](const fs::path& d) {
       fs::create_directories(d / "F");
       fs::create_symlink(d / "outside" / "vd.out", d / "F" / "vd.out");
     },
     2, "holds an earlier run (the symbolic link vd.out)"},
    {"run --force: a link to a file in the place of vd.out", "run case.toml -o F -q --force",
     [](const fs::path& d) {
       fs::create_directories(d / "F");
       fs::create_symlink(d / "outside" / "vd.out", d / "F" / "vd.out");
     },
     0, "vd.out"},
    {"run --force: a link to a folder in the place of summary.json",
     "run case.toml -o F -q --force",
     [](const fs::path& d) {
       fs::create_directories(d / "F");
       fs::create_symlink(d / "outside", d / "F" / "summary.json");
     },
     0, "summary.json"},
    {"sweep --files: a case folder that is a link, in a new sweep folder",
     "sweep sweep.toml -o F --files -q",
     [](const fs::path& d) {
       fs::create_directories(d / "F");
       fs::create_symlink(d / "outside", d / "F" / "case-0002");
     },
     2, "F/case-0002 is a symbolic link"},
    {"sweep --files --force: a case folder that is a link", "sweep sweep.toml -o F --files -q --force",
     [](const fs::path& d) {
       fs::create_directories(d / "F");
       fs::create_symlink(d / "outside", d / "F" / "case-0002");
     },
     0, "case-0002/vd.out"},
    {"sweep: sweep.csv a link", "sweep sweep.toml -o F -q",
     [](const fs::path& d) {
       fs::create_directories(d / "F");
       fs::create_symlink(d / "outside" / "vd.out", d / "F" / "sweep.csv");
     },
     2, "F already holds a sweep (sweep.csv, a symbolic link)"},
    {"sweep --force: sweep.csv a link", "sweep sweep.toml -o F -q --force",
     [](const fs::path& d) {
       fs::create_directories(d / "F");
       fs::create_symlink(d / "outside" / "vd.out", d / "F" / "sweep.csv");
     },
     0, "sweep.csv"},
    {"sweep --files: a file in the place of a case folder", "sweep sweep.toml -o F --files -q --force",
     [](const fs::path& d) {
       fs::create_directories(d / "F");
       std::ofstream(d / "F" / "case-0001") << "mine";
     },
     2, "F/case-0001 is a file, where the sweep keeps the files of a case"},
    {"sweep --files --force: a link in a case folder", "sweep sweep.toml -o F --files -q --force",
     [](const fs::path& d) {
       fs::create_directories(d / "F" / "case-0000");
       fs::create_symlink(d / "outside" / "vd.out", d / "F" / "case-0000" / "console.log");
     },
     0, "case-0000/console.log"},
    {"plot: a link to a file in the place of profiles.svg", "plot F",
     [](const fs::path& d) {
       run_into_f(d);
       fs::remove(d / "F" / "profiles.svg");
       fs::create_symlink(d / "outside" / "profiles.png", d / "F" / "profiles.svg");
     },
     2, "holds a symbolic link in the place of a figure (the symbolic link profiles.svg)"},
    {"plot --force: a link to a file in the place of profiles.svg", "plot F --force",
     [](const fs::path& d) {
       run_into_f(d);
       fs::remove(d / "F" / "profiles.svg");
       fs::create_symlink(d / "outside" / "profiles.png", d / "F" / "profiles.svg");
     },
     0, "profiles.svg"},
    {"plot -o --png: a link in the place of a named PNG", "plot F -o F/G --png",
     [](const fs::path& d) {
       run_into_f(d);
       fs::create_symlink(d / "outside" / "vd.out", d / "F" / "G-height.png");
     },
     2, "(the symbolic link G-height.png); plot again with --force"},
    {"plot -o --png --force: a link to a folder in the place of a named PNG",
     "plot F -o F/G --png --force",
     [](const fs::path& d) {
       run_into_f(d);
       fs::create_symlink(d / "outside", d / "F" / "G-height.png");
     },
     0, "G-height.png"},
    {"plot --force: a folder in the place of height.svg", "plot F --force",
     [](const fs::path& d) {
       run_into_f(d);
       fs::remove(d / "F" / "height.svg");
       fs::create_directories(d / "F" / "height.svg");
     },
     2, "height.svg is a folder there, where slurox plot writes a file of that name"},
};

TEST_F(FolderSafety, NoWriterWritesThroughALink) {
  for (const LinkCase& c : kLinkCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_ / "F");
    c.arrange(dir_);
    const auto before = folder_contents(dir_ / "F");
    EXPECT_EQ(slurox(c.command), c.status) << err_;
    expect_outside_untouched();
    if (c.status != 0) {
      EXPECT_NE(err_.find(c.said), std::string::npos) << err_;
      EXPECT_EQ(out_, "");
      EXPECT_EQ(folder_contents(dir_ / "F"), before);  // nothing written
      continue;
    }
    // The link gave way to a file, or a folder, of the command's own.
    const fs::path own = dir_ / "F" / c.said;
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(own)));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(own)));
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(own.parent_path())));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "F" / ".slurox.lock")));
  }
}

// The folder held by a run, as another process holding it does: each command
// is refused with status 2 and writes nothing, --force or not.
TEST_F(FolderSafety, AFolderHeldByAnotherRunIsRefused) {
  fs::create_directories(dir_ / "F");
  std::ofstream(dir_ / "F" / "notes.txt") << "mine";
  {
    const slurox::FolderLock held(dir_ / "F");
    ASSERT_TRUE(held.held()) << held.problem();
    const auto before = folder_contents(dir_ / "F");  // the holder's lock file among them
    for (const char* command :
         {"run case.toml -o F -q", "run case.toml -o F -q --force", "sweep sweep.toml -o F -q",
          "sweep sweep.toml -o F --files --force -q"}) {
      SCOPED_TRACE(command);
      EXPECT_EQ(slurox(command), 2);
      EXPECT_NE(err_.find("another run is writing in the folder F"), std::string::npos) << err_;
      EXPECT_EQ(out_, "");
      EXPECT_EQ(folder_contents(dir_ / "F"), before);
    }
  }
  // A case folder held: that case is refused in its row, the others run.
  fs::create_directories(dir_ / "S" / "case-0001");
  {
    const slurox::FolderLock held(dir_ / "S" / "case-0001");
    ASSERT_TRUE(held.held());
    EXPECT_EQ(slurox("sweep sweep.toml -o S --files -q"), 0) << err_;
  }
  std::ifstream table(dir_ / "S" / "sweep.csv");
  std::vector<std::string> rows;
  for (std::string line; std::getline(table, line);) {
    if (line.rfind('#', 0) != 0) rows.push_back(line);  // the units line, as readers skip it
  }
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_NE(rows[2].find(",refused,2,\"another run is writing in the folder S/case-0001"),
            std::string::npos)
      << rows[2];
  EXPECT_NE(rows[1].find(",last_output_time,0,"), std::string::npos) << rows[1];
  EXPECT_FALSE(fs::exists(dir_ / "S" / "case-0001" / "vd.out"));
  EXPECT_TRUE(fs::exists(dir_ / "S" / "case-0002" / "vd.out"));
}

// Runs of different cases started together into one folder, with --force:
// each ends 0 or is refused (2), and the folder holds the files of one of
// them, never a mix, whichever order they come in.
TEST_F(FolderSafety, RunsStartedTogetherIntoOneFolderDoNotMix) {
  constexpr int kRuns = 6;
  std::string command = "for i in";
  for (int k = 0; k < kRuns; ++k) {
    std::ofstream(dir_ / ("c" + std::to_string(k) + ".toml")) << case_text(1.0 + 0.1 * k);
    command += " " + std::to_string(k);
  }
  command += "; do ( '" SLUROX_CLI_PATH
             "' run c$i.toml -o F --force -q > out$i.txt 2> err$i.txt; echo $? > status$i.txt ) "
             "& done; wait";
  ASSERT_EQ(shell(command), 0);
  int ended = 0;
  for (int k = 0; k < kRuns; ++k) {
    const std::string status = read(dir_ / ("status" + std::to_string(k) + ".txt"));
    const std::string err = read(dir_ / ("err" + std::to_string(k) + ".txt"));
    EXPECT_TRUE(status == "0\n" || (status == "2\n" && err.find("another run is writing") !=
                                                          std::string::npos))
        << status << err;
    ended += status == "0\n";
  }
  EXPECT_GE(ended, 1);
  // summary.json, ts.out and history.csv of one run: its solids height, as
  // ts.out closes with it, and its last height, as history.csv ends.
  const auto summary = nlohmann::json::parse(read(dir_ / "F" / "summary.json"));
  char solids[32];
  std::snprintf(solids, sizeof solids, "%.15g", summary["solids_height"].get<double>());
  EXPECT_NE(read(dir_ / "F" / "ts.out").find(solids), std::string::npos) << solids;
  const std::string history = read(dir_ / "F" / "history.csv");
  const std::size_t last = history.rfind('\n', history.size() - 2) + 1;
  const std::string last_row = history.substr(last);
  const std::string height = last_row.substr(last_row.find(',') + 1);
  EXPECT_EQ(std::stod(height.substr(0, height.find(','))), summary["final_height"].get<double>());
  EXPECT_FALSE(fs::exists(dir_ / "F" / ".slurox.lock"));
}

// On a full disk (a limit on the size of a file: 4 KB, more than sweep.csv
// needs and less than a case's vd.out or console.log) the cases' folders are
// incomplete: their rows do not say they ended normally, the closing lines
// name them, and the sweep ends with status 1.
TEST_F(FolderSafety, ASweepOnAFullDiskNamesTheCasesItCouldNotWrite) {
  const int status = shell("trap '' XFSZ && ulimit -f 8 && '" SLUROX_CLI_PATH
                           "' sweep sweep.toml -o S --files -q -j 1 > stdout.txt 2> stderr.txt");
  const std::string out = read(dir_ / "stdout.txt");
  const std::string err = read(dir_ / "stderr.txt");
  EXPECT_EQ(status, 1) << out << err;
  EXPECT_NE(out.find(": 0 ended, 0 stopped, 0 refused, 3 ended unwritten\n"), std::string::npos)
      << out;
  for (const char* index : {"0", "1", "2"}) {
    const std::string line = std::string("slurox: the files of case ") + index +
                             " could not be written in S/case-000" + index +
                             " (cannot write vd.out";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_NE(err.find(line), std::string::npos) << err;
  }
  // The tables, written after the run as the program writes them, are named too.
  EXPECT_NE(out.find("console.log, the CSV tables): they are incomplete\n"), std::string::npos)
      << out;
  std::ifstream table(dir_ / "S" / "sweep.csv");
  std::vector<std::string> rows;
  for (std::string line; std::getline(table, line);) {
    if (line.rfind('#', 0) != 0) rows.push_back(line);  // the units line, as readers skip it
  }
  ASSERT_EQ(rows.size(), 4u);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    // The message may begin with the note of a water balance off by more than 1 %.
    EXPECT_NE(rows[r].find(",unwritten,1,\""), std::string::npos) << rows[r];
    EXPECT_NE(rows[r].find("the results could not be written (cannot write vd.out"),
              std::string::npos)
        << rows[r];
  }
}

TEST_F(FolderSafety, AJobCountBelowOneIsSaidSo) {
  EXPECT_EQ(slurox("sweep sweep.toml -j 0"), 2);
  EXPECT_NE(err_.find("--jobs: must be a whole number of at least 1, not 0"), std::string::npos)
      << err_;
  EXPECT_FALSE(fs::exists(dir_ / "sweep-results"));
}

}  // namespace

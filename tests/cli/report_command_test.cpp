// The report page from the program: `slurox run --report` and `slurox report
// DIR`, what each refuses, and the warning a case with an implausible unit
// weight of water gets.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/program_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kCase =
    "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\nGW = 9.81\n"
    "[layer]\nH0 = 1.0\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\nbottom = \"impervious\"\n"
    "[time]\nmax_step = 1.0\noutput = [1.0, 5.0]\n"
    "[units]\nlength = \"m\"\nstress = \"kPa\"\ntime = \"day\"\n";

class ReportCommand : public slurox::test::ProgramFolder {
 protected:
  void SetUp() override { std::ofstream(dir_ / "case.toml") << "# the column test\n" << kCase; }
};

TEST_F(ReportCommand, ARunWritesItsPageAndTheFolderGivesItAgain) {
  ASSERT_EQ(slurox("run case.toml -o out --quiet --report"), 0) << err_;
  const std::string page = read(dir_ / "out" / "report.html");
  EXPECT_NE(page.find("# the column test"), std::string::npos);  // the file as written
  EXPECT_NE(page.find("<title>slurox run: case</title>"), std::string::npos);
  // The folder keeps the case as it ran, which the page of the folder shows.
  ASSERT_EQ(slurox("report out"), 0) << err_;
  EXPECT_EQ(out_, (fs::path("out") / "report.html").string() + "\n");
  const std::string again = read(dir_ / "out" / "report.html");
  EXPECT_NE(again.find("[units]"), std::string::npos);
  EXPECT_EQ(again.find("# the column test"), std::string::npos);
  // A run that replaces the folder's takes its page away: it would tell of
  // the earlier run.
  ASSERT_EQ(slurox("run case.toml -o out --quiet --force"), 0) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "out" / "report.html"));
  EXPECT_TRUE(fs::exists(dir_ / "out" / "case.toml"));
}

TEST_F(ReportCommand, AFolderThatHoldsNoRunOrAPlaceInTheWayIsRefused) {
  ASSERT_EQ(slurox("run case.toml -o out --quiet"), 0) << err_;
  fs::create_directories(dir_ / "empty");
  std::ofstream(dir_ / "elsewhere.html") << "kept";
  struct Refusal {
    const char* what;
    std::string arguments;
    const char* message;
  };
  const Refusal refusals[] = {
      {"no folder", "report missing", "is not a run folder"},
      {"no case", "report empty", "holds no case.toml"},
      {"a link in the page's place", "report out -o link.html", "symbolic link"},
      {"a folder in the page's place", "report out -o empty", "a folder"},
  };
  fs::create_symlink(dir_ / "elsewhere.html", dir_ / "link.html");
  for (const Refusal& r : refusals) {
    EXPECT_EQ(slurox(r.arguments), 2) << r.what;
    EXPECT_NE(err_.find(r.message), std::string::npos) << r.what << ": " << err_;
  }
  EXPECT_EQ(read(dir_ / "elsewhere.html"), "kept");
  // Tables that are not a run's are named.
  std::ofstream(dir_ / "out" / "history.csv", std::ios::trunc) << "time,height\n1\n";
  EXPECT_EQ(slurox("report out"), 2);
  EXPECT_NE(err_.find("history.csv"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "out" / "report.html"));
}

TEST_F(ReportCommand, AnImplausibleUnitWeightOfWaterIsWarnedOfAndRunsAllTheSame) {
  std::string text = kCase;
  text.replace(text.find("GW = 9.81"), 9, "GW = 62.4");
  std::ofstream(dir_ / "pcf.toml") << text;
  for (const char* command : {"check pcf.toml", "run pcf.toml -o pcf --quiet"}) {
    EXPECT_EQ(slurox(command), 0) << command << ": " << err_;
    EXPECT_NE(err_.find("slurox: warning: pcf.toml: [material] GW = 62.4 is not the unit weight "
                        "of water in kPa/m, about 9.81"),
              std::string::npos)
        << command << ": " << err_;
  }
  EXPECT_EQ(slurox("check case.toml"), 0);
  EXPECT_EQ(err_, "");
  EXPECT_NE(out_.find("Units: m, kPa, day"), std::string::npos) << out_;
}

// The page of a sweep's folder, from its tables; one of them malformed is
// named, and no page is written.
TEST_F(ReportCommand, ASweepsFolderGivesItsBandsAndTornado) {
  std::ofstream(dir_ / "sweep.toml")
      << "case = \"case.toml\"\nsamples = 4\nseed = 3\n[vary]\n"
         "\"material.C\" = { distribution = \"lognormal\", mu = -11.5, sigma = 0.3 }\n";
  ASSERT_EQ(slurox("sweep sweep.toml -o sw --quiet --jobs 2"), 0) << err_;
  ASSERT_EQ(slurox("report sw"), 0) << err_;
  const std::string page = read(dir_ / "sw" / "report.html");
  for (const char* part : {"<title>slurox sweep: sw</title>", ">Cases</h2>", ">Bands</h2>",
                           ">Sensitivity</h2>", ">Bands of height</text>",
                           ">Tornado of the final height</text>", "<th>material.C (m/day)</th>"}) {
    EXPECT_NE(page.find(part), std::string::npos) << part;
  }
  fs::remove(dir_ / "sw" / "report.html");
  std::ofstream(dir_ / "sw" / "bands.csv", std::ios::app) << "height,oops,1,2,3,4\n";
  EXPECT_EQ(slurox("report sw"), 2);
  EXPECT_NE(err_.find("bands.csv"), std::string::npos) << err_;
  EXPECT_FALSE(fs::exists(dir_ / "sw" / "report.html"));
}

// A mass unit the program does not know is refused, naming the words it knows.
TEST_F(ReportCommand, AMassUnitNotInTheTableIsRefused) {
  std::ofstream(dir_ / "tonne.toml") << kCase << "mass = \"tonne\"\n";
  EXPECT_EQ(slurox("check tonne.toml"), 2);
  EXPECT_NE(err_.find("[units] mass = \"tonne\": expected one of \"t\", \"kg\", \"g\", \"lb\""),
            std::string::npos)
      << err_;
}

}  // namespace

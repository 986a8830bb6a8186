// Files that cannot take what is written to them, as on a full disk: the
// session names them in its result (and the in-memory entry in its Result),
// and the program says first, on stdout as on stderr, that the results could
// not be written, with exit status 1.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "slurox/run_options.hpp"
#include "tests/run/run_fixture.h"

namespace {

namespace fs = std::filesystem;
using slurox::test::read_bytes;

// A device that refuses every write with "no space left on device".
const fs::path kFullDevice = "/dev/full";

// A limit on the size of the files this process writes while it lives, as a
// full disk: a write beyond it fails (the signal it raises is ignored).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = before_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  void (*previous_)(int) = nullptr;
};

slurox::RunInputs small_slurry() {
  slurox::RunInputs in = slurox::test::slurry_inputs();
  in.H0 = 1.0;
  in.MAXDT = 1.0;
  slurox::test::set_output_times(in, {1.0, 5.0});
  return in;
}

TEST(WriteFailure, TheSessionNamesTheFilesItCouldNotWrite) {
  if (!fs::exists(kFullDevice)) GTEST_SKIP() << "no " << kFullDevice;
  slurox::test::CaseRun run;
  fs::create_symlink(kFullDevice, run.directory() / "vd.out");
  slurox::RunInputs in = small_slurry();
  const slurox::RunResult result = run.run(in);
  // The run itself went as ever; only its file did not take it.
  EXPECT_EQ(result.status, 0) << run.console();
  EXPECT_EQ(result.ending, slurox::RunEnding::LastOutputTime);
  EXPECT_EQ(result.write_error, "cannot write vd.out");
  EXPECT_NE(run.file("ts.out").find(" THE TOTAL HEIGHT OF SOIL SOLID IS "), std::string::npos);

  // Every file written: no error.
  slurox::test::CaseRun sound;
  slurox::RunInputs again = small_slurry();
  EXPECT_EQ(sound.run(again).write_error, "");

  // The in-memory entry passes it on in its Result; a run that writes no
  // file has none. It writes through no link, so the full disk is a limit on
  // the size of a file here: 4 KB, more than the echo file needs and less
  // than the listings of vd.out.
  slurox::test::TemporaryDirectory folder;
  slurox::RunOptions options;
  options.directory = folder.path();
  slurox::Result written;
  {
    const FileSizeLimit limit(4096);
    written = slurox::run_inputs(small_slurry(), options);
  }
  EXPECT_EQ(written.summary.status, 0);
  EXPECT_EQ(written.write_error.rfind("cannot write vd.out", 0), 0u) << written.write_error;
  EXPECT_EQ(written.write_error.find("input"), std::string::npos) << written.write_error;
  EXPECT_EQ(slurox::run_inputs(small_slurry()).write_error, "");
}

TEST(WriteFailure, TheProgramSaysSoFirstAndEndsWithStatusOne) {
  slurox::test::TemporaryDirectory dir;
  std::ofstream(dir.path() / "case.toml")
      << "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\n"
         "GW = 9.81\n[layer]\nH0 = 1.0\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\n"
         "bottom = \"impervious\"\n[time]\nmax_step = 1.0\noutput = [1.0, 5.0, 20.0]\n"
         "[numerics]\nscheme = \"legacy\"\n";  // whose console records the limit cuts
  // A limit on the size of a file makes every write beyond it fail, as a full
  // disk does (the program ignores the signal it raises, so the write returns
  // an error): 4 KB, more than the echo file and the summary need and far
  // less than the listings of vd.out and the console records.
  const std::string command = "cd '" + dir.path().string() +
                              "' && ulimit -f 8 && '" SLUROX_CLI_PATH
                              "' run case.toml -o out > stdout.txt 2> stderr.txt";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);

  const std::string out = read_bytes(dir.path() / "stdout.txt");
  const std::string err = read_bytes(dir.path() / "stderr.txt");
  const std::string said = "slurox: the results could not be written in out (cannot write vd.out";
  EXPECT_EQ(out.rfind(said, 0), 0u) << out;  // the first line
  EXPECT_NE(out.find("console.log"), std::string::npos) << out;
  // The figures too: PLplot cannot tell, but their files do not end as
  // their format ends.
  EXPECT_NE(out.find(", the figures"), std::string::npos) << out;
  EXPECT_NE(err.find("slurox: cannot draw the figures: cannot write all of out/"),
            std::string::npos)
      << err;
  EXPECT_NE(out.find("): its files are incomplete\n"), std::string::npos) << out;
  // The summary follows it.
  EXPECT_NE(out.find("\nslurox: the last output time was reached\n"), std::string::npos) << out;
  EXPECT_NE(err.find(said), std::string::npos) << err;

  // summary.json is small enough to be written, and says so too.
  const auto summary = nlohmann::json::parse(read_bytes(dir.path() / "out" / "summary.json"));
  EXPECT_EQ(summary["status"], 0);
  EXPECT_EQ(summary["message"].get<std::string>().rfind(
                "the results could not be written (cannot write vd.out", 0),
            0u)
      << summary["message"];
}

}  // namespace

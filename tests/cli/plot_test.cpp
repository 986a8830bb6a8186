// `slurox plot` on folders that real runs wrote: the SVG holds one line per
// listed output (and the steady state where the run has one), the PNG is a
// PNG of the documented size, and every problem gives its message and status.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "cli/plot.h"
#include "tests/run/run_fixture.h"

namespace {

namespace fs = std::filesystem;
using slurox::test::read_bytes;

// Runs the program; returns its exit status, with its output in `out`.
int slurox_cli(const std::string& arguments, std::string& out, const fs::path& scratch,
               const std::string& environment = "") {
  const fs::path log = scratch / "plot-output.txt";
  const std::string command =
      environment + " '" SLUROX_CLI_PATH "' " + arguments + " > '" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  out = read_bytes(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The number of points of every polyline of an SVG, and its texts with the
// character references PLplot writes decoded (texts are ASCII here).
struct SvgContent {
  std::map<std::size_t, std::size_t> polylines_by_points;
  std::vector<std::string> texts;
};

SvgContent read_svg(const fs::path& file) {
  const std::string svg = read_bytes(file);
  SvgContent content;
  const std::regex points("points=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), points); it != std::sregex_iterator();
       ++it) {
    const std::string list = (*it)[1];
    std::size_t pairs = 0;
    for (std::size_t at = 0; (at = list.find(',', at)) != std::string::npos; ++at) ++pairs;
    ++content.polylines_by_points[pairs];
  }
  const std::regex span("<tspan[^>]*>([^<]*)</tspan>");
  const std::regex reference("&#x([0-9a-fA-F]+);");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), span); it != std::sregex_iterator();
       ++it) {
    const std::string coded = (*it)[1];
    std::string text;
    for (auto c = std::sregex_iterator(coded.begin(), coded.end(), reference);
         c != std::sregex_iterator(); ++c) {
      text += static_cast<char>(std::stoi((*c)[1], nullptr, 16));
    }
    content.texts.push_back(text.empty() ? coded : text);
  }
  return content;
}

// Polylines of exactly `points` points.
std::size_t lines_with(const SvgContent& svg, std::size_t points) {
  const auto it = svg.polylines_by_points.find(points);
  return it == svg.polylines_by_points.end() ? 0 : it->second;
}

bool has_text(const SvgContent& svg, const std::string& text) {
  return std::find(svg.texts.begin(), svg.texts.end(), text) != svg.texts.end();
}

// The width and height of a PNG from its header; 0 x 0 when it is no PNG.
std::pair<std::uint32_t, std::uint32_t> png_size(const fs::path& file) {
  const std::string png = read_bytes(file);
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      png.compare(12, 4, "IHDR") != 0) {
    return {0, 0};
  }
  const auto be32 = [&png](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) v = (v << 8) | static_cast<unsigned char>(png[at + k]);
    return v;
  };
  return {be32(16), be32(20)};
}

// Where PLplot keeps its device drivers, as its pkg-config file says.
fs::path plplot_driver_directory() {
  std::string path;
  if (FILE* pipe = popen("pkg-config --variable=drvdir plplot", "r")) {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) path += buffer;
    pclose(pipe);
  }
  while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.pop_back();
  return path;
}

slurox::RunInputs small_slurry() {
  slurox::RunInputs in = slurox::test::slurry_inputs();
  in.H0 = 1.0;
  in.MAXDT = 1.0;
  return in;
}

class Plot : public ::testing::Test {
 protected:
  // A run of the small slurry: the start and three output times.
  void run_slurry() {
    slurox::RunInputs in = small_slurry();
    slurox::test::set_output_times(in, {1.0, 5.0, 20.0});
    ASSERT_EQ(run_.run(in).status, 0) << run_.console();
    ASSERT_EQ(run_.arrays.columns(), 4u);
  }
  const fs::path& folder() const { return run_.directory(); }

  slurox::test::CaseRun run_;
  slurox::test::TemporaryDirectory scratch_;
  std::string out_;
};

TEST_F(Plot, DrawsOneLinePerOutputAndTheSteadyState) {
  run_slurry();
  ASSERT_EQ(slurox_cli("plot '" + folder().string() + "'", out_, scratch_.path()), 0) << out_;
  for (const char* name : {"profiles.svg", "profiles.png", "height.svg", "height.png"}) {
    EXPECT_NE(out_.find((folder() / name).string()), std::string::npos) << name << "\n" << out_;
  }

  const SvgContent profiles = read_svg(folder() / "profiles.svg");
  // Each listing is one solid line through its 51 listed nodes; the steady
  // state is dashed, so it shows in the legend only.
  EXPECT_EQ(lines_with(profiles, 51), 4u);
  for (const char* label : {"t = 0", "t = 1", "t = 5", "t = 20", "steady state", "void ratio e",
                            "elevation (length)"}) {
    EXPECT_TRUE(has_text(profiles, label)) << label;
  }

  // Time 0 has no place on the log axis: three points, and the steady height.
  const SvgContent height = read_svg(folder() / "height.svg");
  EXPECT_EQ(lines_with(height, 3), 1u);
  for (const char* label : {"surface height", "steady state", "time (log scale)"}) {
    EXPECT_TRUE(has_text(height, label)) << label;
  }

  for (const char* name : {"profiles.png", "height.png"}) {
    const auto [width, height_px] = png_size(folder() / name);
    EXPECT_EQ(width, static_cast<std::uint32_t>(slurox::cli::kPngWidth)) << name;
    EXPECT_EQ(height_px, static_cast<std::uint32_t>(slurox::cli::kPngHeight)) << name;
  }
}

TEST_F(Plot, AContinuedRunHasNoSteadyStateAndTheNameOptionPlacesTheFiles) {
  slurox::RunInputs in = small_slurry();
  const std::vector<double> z{0.0, 0.4, 0.9};
  const std::vector<double> e{6.0, 7.0, in.A1 * std::pow(in.Z1, in.B1)};
  in.continue_code = 1;
  in.ND = 3;
  in.given_ZNODE = z;
  in.given_ERATIO = e;
  in.starting_time = 2.0;
  slurox::test::set_output_times(in, {3.0, 8.0});
  ASSERT_EQ(run_.run(in).status, 0) << run_.console();
  const std::size_t outputs = run_.arrays.columns();

  const fs::path name = scratch_.path() / "figures" / "case";
  ASSERT_EQ(slurox_cli("plot '" + folder().string() + "' -o '" + name.string() + "'", out_,
                       scratch_.path()),
            0)
      << out_;
  const SvgContent profiles = read_svg(scratch_.path() / "figures" / "case-profiles.svg");
  EXPECT_EQ(lines_with(profiles, 51), outputs);
  EXPECT_FALSE(has_text(profiles, "steady state"));
  // The start is after time 0 here: every output is on the height figure.
  const SvgContent height = read_svg(scratch_.path() / "figures" / "case-height.svg");
  EXPECT_EQ(lines_with(height, outputs), 1u);
  EXPECT_FALSE(has_text(height, "steady state"));
  EXPECT_NE(png_size(scratch_.path() / "figures" / "case-height.png").first, 0u);
  EXPECT_FALSE(fs::exists(folder() / "profiles.svg"));
}

TEST_F(Plot, ARunWithoutOutputTimesGetsNoHeightFigure) {
  slurox::RunInputs in = small_slurry();  // NO = 0: the start, listed twice
  ASSERT_EQ(run_.run(in).status, 0) << run_.console();
  ASSERT_EQ(slurox_cli("plot '" + folder().string() + "'", out_, scratch_.path()), 0) << out_;
  EXPECT_EQ(lines_with(read_svg(folder() / "profiles.svg"), 51), 2u);
  EXPECT_FALSE(fs::exists(folder() / "height.svg"));
  EXPECT_NE(out_.find("no output after time 0"), std::string::npos) << out_;
}

TEST_F(Plot, ProblemsGiveAMessageAndAStatus) {
  run_slurry();
  struct Case {
    const char* name;
    std::string arguments;
    std::string environment;
    int status;
    const char* message;
  };
  const fs::path empty = scratch_.path() / "empty";
  fs::create_directories(empty);
  const std::string dir = "plot '" + folder().string() + "'";
  std::vector<Case> cases = {
      {"not a folder", "plot '" + (scratch_.path() / "nowhere").string() + "'", "", 2,
       "is not a run folder"},
      {"no result files", "plot '" + empty.string() + "'", "", 1, "vd.out: cannot be read"},
      {"output under a file", dir + " -o '" + (folder() / "vd.out" / "x").string() + "'", "", 1,
       "cannot write"},
      {"no such run", dir + " --run 2", "", 2, "hold 1 run"},
      // PLplot looks for its devices in PLPLOT_DRV_DIR.
      {"no device at all", dir, "PLPLOT_DRV_DIR='" + empty.string() + "'", 1,
       "slurox: the plotting library failed: "},
  };
  // The svg device alone: as on a machine without plplot-driver-cairo.
  const fs::path drivers = plplot_driver_directory();
  const fs::path svg_only = scratch_.path() / "svg-only";
  fs::create_directories(svg_only);
  for (const char* file : {"svg.so", "svg.driver_info"}) {
    fs::create_symlink(drivers / file, svg_only / file);
  }
  cases.push_back({"no png device", dir, "PLPLOT_DRV_DIR='" + svg_only.string() + "'", 1,
                   "PLplot has no \"pngcairo\" device on this machine (install "
                   "plplot-driver-cairo)"});
  for (const Case& c : cases) {
    EXPECT_EQ(slurox_cli(c.arguments, out_, scratch_.path(), c.environment), c.status) << c.name;
    EXPECT_NE(out_.find(c.message), std::string::npos) << c.name << ": " << out_;
  }
  // A malformed vd.out names its line.
  std::ofstream(folder() / "vd.out", std::ios::binary | std::ios::app) << "TIME = soon\r\n";
  EXPECT_EQ(slurox_cli(dir, out_, scratch_.path()), 1);
  EXPECT_NE(out_.find("vd.out:"), std::string::npos) << out_;
  EXPECT_NE(out_.find(": expected a time record with a number"), std::string::npos) << out_;
}

}  // namespace

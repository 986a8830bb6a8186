// `slurox plot` on folders that real runs wrote: the SVG holds one line per
// listed output (and the steady state where the run has one), the PNG (only
// with --png) is a PNG of the documented size, and every problem gives its
// message and status.
// The figures `slurox run` draws right after its run: the settlement after
// every step and the excess pore pressures, which `slurox plot` draws again
// from the program's tables.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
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

// The polylines of an SVG with their stroke colour and their points, in
// device coordinates.
struct Polyline {
  std::string stroke;
  std::vector<std::pair<double, double>> points;
};

std::vector<Polyline> polylines(const fs::path& file) {
  const std::string svg = read_bytes(file);
  std::vector<Polyline> lines;
  const std::regex element("<polyline([^>]*)>");
  const std::regex stroke("stroke=\"([^\"]*)\"");
  const std::regex points("points=\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element);
       it != std::sregex_iterator(); ++it) {
    const std::string attributes = (*it)[1];
    std::smatch found;
    Polyline line;
    if (std::regex_search(attributes, found, stroke)) line.stroke = found[1];
    if (std::regex_search(attributes, found, points)) {
      std::istringstream list(found[1].str());
      double x = 0.0;
      double y = 0.0;
      char comma = 0;
      while (list >> x >> comma >> y) line.points.emplace_back(x, y);
    }
    lines.push_back(std::move(line));
  }
  return lines;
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

// A number in a C format, for the records of a run's files.
std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A run folder written by hand in the layouts of the run's files: a listing
// of three nodes per output in vd.out (no steady state), a row per output in
// ts.out with its crust thickness, the crack records of tc.out (a desiccation
// run has some), and schedule.csv when it is given.
struct HandRun {
  std::vector<double> times{0.0, 1000.0, 3000.0, 5000.0};  // the first is the start
  std::vector<double> heights{0.5, 2.2, 2.0, 2.7};
  std::vector<double> crust{0.0, 0.0, 0.0, 0.0};
  std::vector<std::pair<double, double>> cracks;  // time and crack depth of each record
  std::string schedule;                           // the text of schedule.csv

  static std::string crack_headings() {
    return heading("              CRACK     SOIL     TOTAL     CRACK"
                   "     FLUID SIDE-WALL SIMULATED") +
           heading("   -TIME-    -DEPTH-  -HEIGHT-  -VOLUME-  -VOLUME-  -VOLUME- -LOSS-  -RATE-");
  }
  // A heading: a free-form record, one blank before its text.
  static std::string heading(const char* text) { return std::string(" ") + text + "\r\n"; }

  void write(const fs::path& folder) const {
    fs::create_directories(folder);
    std::string vd;
    std::string ts =
        heading("                        AVERAGE   CUMULATED  CUMULATED") +
        heading("              SOIL        DRY      OUTFLOW    OUTFLOW          CRUST\t") +
        heading("  -TIME-    -HEIGHT-   -DENSITY-    -TOP-     -BOTTOM-      -THINKNESS-");
    for (std::size_t k = 0; k < times.size(); ++k) {
      vd += "TIME = " + formatted("%15.4G", times[k]) + "\r\n";
      if (k == 0) {
        vd += heading("                 INITIAL STATE                         STEADY STATE") +
              heading("                     VOID       SOLID      WATER                    VOID") +
              heading("-NODE--ELEVATION-   -RATIO-   -CONTENT-  -PRESSURE-  -ELEVATION-   -RATIO-");
      } else {
        vd += heading("                    VOID        SOLID      WATER        ALPHA") +
              heading("-NODE--ELEVATION-  -RATIO-    -CONTENT-  -PRESSURE-    -VALUES-");
      }
      for (int node = 3; node >= 1; --node) {
        vd += formatted("%4.0f", node) + formatted("%12.4E", heights[k] * (node - 1) / 2.0) +
              formatted("%12.4E", 5.0 - node) + formatted("%12.4E", 0.5) +
              formatted("%12.4E", 0.0) + formatted("%12.4E", k == 0 ? 0.0 : 1.0);
        if (k == 0) vd += formatted("%12.4E", 0.0);  // the steady void ratio
        vd += "\r\n";
      }
      ts += formatted("%11.4E", times[k]) + formatted("%11.4E", heights[k]) +
            formatted("%11.4E", 1.5) + formatted("%11.4E", 0.0) + formatted("%11.4E", 0.0) +
            formatted("%11.4E", crust[k]) + "\r\n";
    }
    ts += " THE TOTAL HEIGHT OF SOIL SOLID IS   0.111111111111111E+00\r\n";
    std::string tc = crack_headings();
    for (const auto& [time, depth] : cracks) {
      tc += formatted("%10.4f", time) + formatted("%10.4f", depth);
      for (int k = 0; k < 5; ++k) tc += formatted("%10.4f", 0.25);
      tc += formatted("%10.7f", 1e-3) + "\r\n";
    }
    std::ofstream(folder / "vd.out", std::ios::binary) << vd;
    std::ofstream(folder / "ts.out", std::ios::binary) << ts;
    std::ofstream(folder / "tc.out", std::ios::binary) << tc;
    if (!schedule.empty()) std::ofstream(folder / "schedule.csv", std::ios::binary) << schedule;
  }
};

// A desiccation run by hand: crack records of a tip moving down, at outputs
// and at the end, and a crust in the rows of ts.out.
HandRun drying_run() {
  HandRun run;
  run.times = {0.0, 10.0, 50.0, 100.0};
  run.heights = {1.0, 0.98, 0.95, 0.9};
  run.crust = {0.0, 0.01, 0.03, 0.04};
  run.cracks = {{20.0, 0.05}, {30.0, 0.08}, {50.0, 0.12}, {70.0, 0.15}, {100.0, 0.2},
                {100.0, 0.2}};
  return run;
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
  // SVG alone unless PNG is asked for.
  ASSERT_EQ(slurox_cli("plot '" + folder().string() + "'", out_, scratch_.path()), 0) << out_;
  for (const char* name : {"profiles.svg", "height.svg"}) {
    EXPECT_NE(out_.find((folder() / name).string()), std::string::npos) << name << "\n" << out_;
  }
  EXPECT_EQ(out_.find(".png"), std::string::npos) << out_;
  EXPECT_FALSE(fs::exists(folder() / "profiles.png"));
  EXPECT_FALSE(fs::exists(folder() / "height.png"));
  ASSERT_EQ(slurox_cli("plot '" + folder().string() + "' --png", out_, scratch_.path()), 0)
      << out_;
  for (const char* name : {"profiles.svg", "profiles.png", "height.svg", "height.png"}) {
    EXPECT_NE(out_.find((folder() / name).string()), std::string::npos) << name << "\n" << out_;
  }
  // No desiccation: no crust figure; not staged: no schedule.
  EXPECT_FALSE(fs::exists(folder() / "crust.svg"));
  EXPECT_EQ(out_.find("crust"), std::string::npos) << out_;

  const SvgContent profiles = read_svg(folder() / "profiles.svg");
  // Each listing is one solid line through its 51 listed nodes; the steady
  // state is dashed, so it shows in the legend only.
  EXPECT_EQ(lines_with(profiles, 51), 4u);
  for (const char* label : {"t = 0", "t = 1", "t = 5", "t = 20", "steady state", "void ratio e (-)",
                            "elevation (length unit)"}) {
    EXPECT_TRUE(has_text(profiles, label)) << label;
  }

  // Time 0 has no place on the log axis: three points, and the steady height.
  const SvgContent height = read_svg(folder() / "height.svg");
  EXPECT_EQ(lines_with(height, 3), 1u);
  for (const char* label : {"surface height", "steady state", "time (time unit, log scale)"}) {
    EXPECT_TRUE(has_text(height, label)) << label;
  }
  EXPECT_FALSE(has_text(height, "placed height"));

  for (const char* name : {"profiles.png", "height.png"}) {
    const auto [width, height_px] = png_size(folder() / name);
    EXPECT_EQ(width, static_cast<std::uint32_t>(slurox::cli::kPngWidth)) << name;
    EXPECT_EQ(height_px, static_cast<std::uint32_t>(slurox::cli::kPngHeight)) << name;
  }
}

TEST_F(Plot, AContinuedRunHasNoSteadyStateAndTheNameOptionPlacesTheFiles) {
  slurox::RunInputs in = small_slurry();
  const std::vector<double> z{0.0, 0.4, 0.9};
  const std::vector<double> e{6.0, 7.0, slurox::test::E0_of(in)};
  in.continue_code = 1;
  in.ND = 3;
  in.given_ZNODE = z;
  in.given_ERATIO = e;
  in.starting_time = 2.0;
  slurox::test::set_output_times(in, {3.0, 8.0});
  ASSERT_EQ(run_.run(in).status, 0) << run_.console();
  const std::size_t outputs = run_.arrays.columns();

  const fs::path name = scratch_.path() / "figures" / "case";
  ASSERT_EQ(slurox_cli("plot '" + folder().string() + "' -o '" + name.string() + "' --png", out_,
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
    std::string message;
  };
  const fs::path empty = scratch_.path() / "empty";
  fs::create_directories(empty);
  const std::string dir = "plot '" + folder().string() + "'";
  std::vector<Case> cases = {
      {"not a folder", "plot '" + (scratch_.path() / "nowhere").string() + "'", "", 2,
       "is not a run folder"},
      {"no result files", "plot '" + empty.string() + "'", "", 2, "vd.out: cannot be read"},
      // Refused before anything is drawn, as a folder that cannot be used is.
      {"output under a file", dir + " -o '" + (folder() / "vd.out" / "x").string() + "'", "", 2,
       "vd.out as a folder: it is a file"},
      {"no such run", dir + " --run 2", "", 2, "hold 1 run"},
      // A limit on the size of a file, as a full disk (the program ignores
      // the signal it raises): PLplot cannot tell, but the figure does not
      // end as an SVG ends.
      {"a full disk", dir, "ulimit -f 8;", 1,
       "slurox: cannot draw the figures: cannot write all of "},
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
  cases.push_back({"no png device", dir + " --png", "PLPLOT_DRV_DIR='" + svg_only.string() + "'",
                   1,
                   "PLplot has no \"pngcairo\" device on this machine (install "
                   "plplot-driver-cairo)"});
  // Without PNG the machine lacks nothing.
  cases.push_back({"no png device, none asked for", dir,
                   "PLPLOT_DRV_DIR='" + svg_only.string() + "'", 0,
                   (folder() / "height.svg").string()});
  for (const Case& c : cases) {
    EXPECT_EQ(slurox_cli(c.arguments, out_, scratch_.path(), c.environment), c.status) << c.name;
    EXPECT_NE(out_.find(c.message), std::string::npos) << c.name << ": " << out_;
  }
  // A malformed vd.out names its line.
  std::ofstream(folder() / "vd.out", std::ios::binary | std::ios::app) << "TIME = soon\r\n";
  EXPECT_EQ(slurox_cli(dir, out_, scratch_.path()), 2);
  EXPECT_NE(out_.find("vd.out:"), std::string::npos) << out_;
  EXPECT_NE(out_.find(": expected a time record with a number"), std::string::npos) << out_;
}

// A FIFO or a device in the place of a result file (a FIFO that no writer
// opens blocks a reader for ever; /dev/zero never ends) refuses the command,
// naming the file, before anything is drawn. Each command runs under
// timeout(1), so that a reader that waits fails its case, not the whole
// test program.
TEST_F(Plot, AResultFileThatIsNoRegularFileIsRefused) {
  run_slurry();
  struct Case {
    const char* file;
    bool fifo;  // else a link to /dev/zero
  };
  const Case cases[] = {{"history.csv", true}, {"profiles.csv", true}, {"profiles.csv", false},
                        {"vd.out", true},      {"tc.out", false},      {"schedule.csv", true}};
  const fs::path copy = scratch_.path() / "copy";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.fifo ? " a FIFO" : " a link to /dev/zero"));
    fs::remove_all(copy);
    fs::copy(folder(), copy);
    const fs::path file = copy / c.file;
    fs::remove(file);
    if (c.fifo) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    } else {
      fs::create_symlink("/dev/zero", file);
    }
    EXPECT_EQ(slurox_cli("plot '" + copy.string() + "'", out_, scratch_.path(), "timeout 30"), 2)
        << out_;
    EXPECT_NE(out_.find("slurox: cannot read the results: " + file.string() +
                        ": is not a regular file"),
              std::string::npos)
        << out_;
    EXPECT_FALSE(fs::exists(copy / "profiles.svg"));
  }
}

// The placed height of a pond filled 0-2000 at 1e-3, paused to 4000 and then
// given a layer of 1.0, drawn on the top of the starting column (0.5): read
// back through the axes that the surface height's points give, every point
// of the line lies on 0.5 + the placed height, linear in time, up by 1.0 at
// 4000 and held to the right edge.
TEST_F(Plot, AStagedRunShowsTheHeightItsScheduleHasPlaced) {
  HandRun run;
  run.schedule = "time,placed_height\n0,0\n2000,2\n4000,2\n4000,3\n";
  const fs::path staged = scratch_.path() / "staged";
  run.write(staged);
  ASSERT_EQ(slurox_cli("plot '" + staged.string() + "'", out_, scratch_.path()), 0) << out_;
  EXPECT_TRUE(has_text(read_svg(staged / "height.svg"), "placed height"));

  const std::vector<Polyline> lines = polylines(staged / "height.svg");
  const auto surface = std::find_if(lines.begin(), lines.end(),
                                    [](const Polyline& l) { return l.points.size() == 3; });
  ASSERT_NE(surface, lines.end());
  // Device to world: log10 time across, height up, from the outputs at 1000 and 5000.
  const auto& p = surface->points;
  const double x0 = std::log10(1000.0);
  const double x1 = std::log10(5000.0);
  const auto time_at = [&](double dx) {
    return std::pow(10.0, x0 + (dx - p[0].first) / (p[2].first - p[0].first) * (x1 - x0));
  };
  const auto height_at = [&](double dy) {
    return 2.2 + (dy - p[0].second) / (p[2].second - p[0].second) * (2.7 - 2.2);
  };
  ASSERT_NEAR(time_at(p[1].first), 3000.0, 1.0);
  ASSERT_NEAR(height_at(p[1].second), 2.0, 1e-3);

  Polyline placed;
  for (const Polyline& l : lines) {
    if (l.points.size() > placed.points.size()) placed = l;
  }
  ASSERT_GT(placed.points.size(), 10u);
  const auto schedule = [](double t) { return t < 2000.0 ? t * 1e-3 : t < 4000.0 ? 2.0 : 3.0; };
  bool stepped = false;
  double low = 1e300;
  double high = 0.0;
  double highest = 0.0;
  for (std::size_t k = 0; k < placed.points.size(); ++k) {
    const double t = time_at(placed.points[k].first);
    const double h = height_at(placed.points[k].second);
    low = std::min(low, t);
    high = std::max(high, t);
    highest = std::max(highest, h);
    const bool at_layer = std::fabs(t - 4000.0) < 1.0;
    if (at_layer) {
      EXPECT_TRUE(std::fabs(h - 2.5) < 1e-3 || std::fabs(h - 3.5) < 1e-3) << k << ": " << h;
    } else {
      EXPECT_NEAR(h, 0.5 + schedule(t), 1e-3) << "t = " << t;
    }
    if (k > 0 && at_layer && std::fabs(h - height_at(placed.points[k - 1].second) - 1.0) < 1e-3) {
      stepped = true;
    }
  }
  EXPECT_TRUE(stepped);
  EXPECT_LT(low, 1000.0);   // from the left edge of the axis
  EXPECT_GT(high, 5000.0);  // to its right edge
  EXPECT_NEAR(highest, 3.5, 1e-3);  // inside the frame: the axis makes room for it

  // Without its schedule the same run has no such line.
  fs::remove(staged / "schedule.csv");
  ASSERT_EQ(slurox_cli("plot '" + staged.string() + "'", out_, scratch_.path()), 0) << out_;
  EXPECT_FALSE(has_text(read_svg(staged / "height.svg"), "placed height"));
  EXPECT_EQ(lines_with(read_svg(staged / "height.svg"), placed.points.size()), 0u);
}

// The crust figure of a desiccation run: the crust thickness of each output
// after the start (three) and the crack depth of each crack record (six).
TEST_F(Plot, ADesiccationRunGetsACrustFigure) {
  const fs::path drying = scratch_.path() / "drying";
  drying_run().write(drying);
  ASSERT_EQ(slurox_cli("plot '" + drying.string() + "' --png", out_, scratch_.path()), 0)
      << out_;
  for (const char* name : {"crust.svg", "crust.png"}) {
    EXPECT_NE(out_.find((drying / name).string()), std::string::npos) << name << "\n" << out_;
  }
  const SvgContent crust = read_svg(drying / "crust.svg");
  EXPECT_EQ(lines_with(crust, 3), 1u);
  EXPECT_EQ(lines_with(crust, 6), 1u);
  for (const char* label : {"crust thickness", "crack depth", "Drying crust",
                            "time (time unit, log scale)", "depth below the top (length unit)"}) {
    EXPECT_TRUE(has_text(crust, label)) << label;
  }
  const auto [width, height] = png_size(drying / "crust.png");
  EXPECT_EQ(width, static_cast<std::uint32_t>(slurox::cli::kPngWidth));
  EXPECT_EQ(height, static_cast<std::uint32_t>(slurox::cli::kPngHeight));

  const fs::path name = scratch_.path() / "figures" / "dry";
  ASSERT_EQ(slurox_cli("plot '" + drying.string() + "' -o '" + name.string() + "' --png", out_,
                       scratch_.path()),
            0)
      << out_;
  EXPECT_EQ(lines_with(read_svg(scratch_.path() / "figures" / "dry-crust.svg"), 6), 1u);
  EXPECT_NE(png_size(scratch_.path() / "figures" / "dry-crust.png").first, 0u);
}

// A real desiccation run (a 1 m column drying through its top until it
// cracks): one point of crack depth per record of its tc.out.
TEST_F(Plot, TheCrustFigureOfARunHasEveryCrackRecord) {
  slurox::RunInputs in = slurox::test::quick_inputs();
  in.H0 = 1.0;
  slurox::test::dry_at_top(in, 0.005);
  slurox::test::set_output_times(in, {5.0, 8.0, 10.0});
  ASSERT_EQ(run_.run(in).status, 0) << run_.console();
  const std::vector<std::string> tc = run_.records("tc.out");
  ASSERT_GT(tc.size(), 2u);
  std::size_t records = 0;
  for (std::size_t k = 2; k < tc.size(); ++k) {
    records += std::stod(tc[k].substr(0, 10)) > 0.0 ? 1 : 0;
  }
  // More than the points of the frame and the legend's box (four and five).
  ASSERT_GT(records, 5u);
  ASSERT_EQ(slurox_cli("plot '" + folder().string() + "'", out_, scratch_.path()), 0) << out_;
  EXPECT_EQ(lines_with(read_svg(folder() / "crust.svg"), records), 1u);
}

// `slurox run` draws its figures from the run: the height after every
// accepted step (history.csv has a row per step) with the outputs marked,
// and the excess pore pressure of every output through its 51 listed nodes.
// `slurox plot` draws the same from the folder's tables.
TEST_F(Plot, ARunDrawsItsSettlementAndItsExcessPressures) {
  const fs::path folder = scratch_.path() / "run";
  std::ofstream(scratch_.path() / "case.toml")
      << "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\n"
         "GW = 9.81\n[layer]\nH0 = 1.0\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\n"
         "bottom = \"impervious\"\n[time]\nmax_step = 1.0\noutput = [1.0, 5.0, 20.0]\n"
         "[numerics]\nscheme = \"legacy\"\n"  // whose listing has 51 nodes
         "[units]\nlength = \"m\"\nstress = \"kPa\"\ntime = \"day\"\n";
  ASSERT_EQ(slurox_cli("run '" + (scratch_.path() / "case.toml").string() + "' -o '" +
                           folder.string() + "' --quiet --png",
                       out_, scratch_.path()),
            0)
      << out_;
  const std::string history = read_bytes(folder / "history.csv");
  // Less the units of the columns and the header.
  const auto steps = static_cast<std::size_t>(std::count(history.begin(), history.end(), '\n')) - 2;
  ASSERT_GT(steps, 20u);  // steps of at most 1 to time 20

  // Every step is after time 0, on the log axis; the start is not.
  const auto expect_height = [steps](const fs::path& file) {
    const SvgContent height = read_svg(file);
    EXPECT_EQ(lines_with(height, steps), 1u) << file;
    // In the units the case declares, from the run and from the folder alike.
    for (const char* label : {"surface height", "output times", "steady state", "height (m)",
                              "time (day, log scale)"}) {
      EXPECT_TRUE(has_text(height, label)) << file << ": " << label;
    }
  };
  expect_height(folder / "height.svg");
  // A filled circle at each of the three outputs after time 0, and the
  // legend's sample of them.
  const std::string height_svg = read_bytes(folder / "height.svg");
  std::size_t circles = 0;
  for (std::size_t at = 0; (at = height_svg.find("&#x25cf;", at)) != std::string::npos; ++at) {
    ++circles;
  }
  EXPECT_EQ(circles, 4u);

  // The starting state and the three outputs.
  const SvgContent excess = read_svg(folder / "excess-pressure.svg");
  EXPECT_EQ(lines_with(excess, 51), 4u);
  for (const char* label : {"t = 0", "t = 20", "Excess pore pressure",
                            "excess pore pressure (kPa)", "elevation (m)"}) {
    EXPECT_TRUE(has_text(excess, label)) << label;
  }
  for (const char* name : {"height.png", "excess-pressure.png", "profiles.png"}) {
    EXPECT_EQ(png_size(folder / name).first, static_cast<std::uint32_t>(slurox::cli::kPngWidth))
        << name;
  }
  EXPECT_EQ(lines_with(read_svg(folder / "profiles.svg"), 51), 4u);
  EXPECT_FALSE(fs::exists(folder / "pond-levels.svg"));  // no pond, no pond figures

  // Drawn again from the folder: the excess pressures of profiles.csv are
  // those of the run, every digit, so their lines are the same.
  const fs::path again = scratch_.path() / "again";
  ASSERT_EQ(slurox_cli("plot '" + folder.string() + "' -o '" + again.string() + "'", out_,
                       scratch_.path()),
            0)
      << out_;
  expect_height(scratch_.path() / "again-height.svg");
  EXPECT_FALSE(fs::exists(scratch_.path() / "again-height.png"));
  const auto run_lines = polylines(folder / "excess-pressure.svg");
  const auto plot_lines = polylines(scratch_.path() / "again-excess-pressure.svg");
  ASSERT_EQ(run_lines.size(), plot_lines.size());
  for (std::size_t k = 0; k < run_lines.size(); ++k) {
    EXPECT_EQ(run_lines[k].points, plot_lines[k].points) << "line " << k;
  }

  // A table of an earlier version of the program, void ratios only: no
  // excess pressures to draw, the other figures as before.
  std::ofstream(folder / "profiles.csv", std::ios::trunc) << "time,node,elevation,void_ratio\n";
  ASSERT_EQ(slurox_cli("plot '" + folder.string() + "' -o '" + again.string() + "'", out_,
                       scratch_.path()),
            0)
      << out_;
  EXPECT_EQ(out_.find("excess-pressure"), std::string::npos) << out_;
  EXPECT_NE(out_.find("again-height.svg"), std::string::npos) << out_;

  // On a linear time axis the start has its place: the line runs through it
  // and every step.
  ASSERT_EQ(slurox_cli("plot '" + folder.string() + "' -o '" + again.string() +
                           "' --time-axis linear",
                       out_, scratch_.path()),
            0)
      << out_;
  const SvgContent linear = read_svg(scratch_.path() / "again-height.svg");
  EXPECT_EQ(lines_with(linear, steps + 1), 1u);
  EXPECT_TRUE(has_text(linear, "time (day)"));
  EXPECT_NE(slurox_cli("plot '" + folder.string() + "' --time-axis decades", out_,
                       scratch_.path()),
            0);
}

// A pond's three figures, from its run and again from its folder's
// periods.csv: a point of each line per period, every axis in the units the
// case declares, its masses in tonnes.
TEST_F(Plot, APondDrawsItsLevelsItsDensityAndItsVolumes) {
  const fs::path folder = scratch_.path() / "pond";
  std::ofstream(scratch_.path() / "pond.toml")
      << "[material]\nA1 = 5.0\nB1 = -0.2\nZ1 = 0.1\nC = 1.0e-5\nD = 4.0\nGS = 2.65\n"
         "GW = 9.81\n[layer]\nME = 0.5\n[boundaries]\ntop = \"surcharge\"\n"
         "bottom = \"impervious\"\n[pond]\narea = [[0.0, 1000.0], [20.0, 3000.0]]\n"
         "period = 10.0\n[[filling]]\nbegin = 0.0\nend = 30.0\ndry_mass_rate = 5.0\n"
         "solids_content = 0.4\n[time]\nmax_step = 2.0\noutput = [30.0, 60.0]\n"
         "[numerics]\nelements = 60\n"
         "[units]\nlength = \"m\"\nstress = \"kPa\"\ntime = \"day\"\nmass = \"t\"\n";
  ASSERT_EQ(slurox_cli("run '" + (scratch_.path() / "pond.toml").string() + "' -o '" +
                           folder.string() + "' --quiet --png",
                       out_, scratch_.path()),
            0)
      << out_;
  constexpr std::size_t kPeriods = 6;
  const SvgContent levels = read_svg(folder / "pond-levels.svg");
  // The surface and the dry mass, a line each (the supernatant is dashed,
  // which PLplot draws in pieces).
  EXPECT_EQ(lines_with(levels, kPeriods), 2u);
  for (const char* label : {"elevation (m)", "dry mass stored (t)", "time (day)", "surface",
                            "supernatant", "dry mass (right)"}) {
    EXPECT_TRUE(has_text(levels, label)) << label;
  }
  const SvgContent density = read_svg(folder / "pond-density.svg");
  EXPECT_EQ(lines_with(density, kPeriods), 1u);
  EXPECT_TRUE(has_text(density, "average dry density (t/m3)"));
  const SvgContent volumes = read_svg(folder / "pond-volumes.svg");
  for (const char* label : {"volume of the period (m3)", "bleed (in)", "expelled top (in)",
                            "rain (in)", "evaporation (out)", "decant (out)"}) {
    EXPECT_TRUE(has_text(volumes, label)) << label;
  }
  for (const char* name : {"pond-levels.png", "pond-density.png", "pond-volumes.png"}) {
    EXPECT_EQ(png_size(folder / name).first, static_cast<std::uint32_t>(slurox::cli::kPngWidth))
        << name;
  }
  // Drawn again from the folder: periods.csv holds every digit of the run's.
  ASSERT_EQ(slurox_cli("plot '" + folder.string() + "' -o '" +
                           (scratch_.path() / "again").string() + "'",
                       out_, scratch_.path()),
            0)
      << out_;
  for (const char* figure : {"levels", "density", "volumes"}) {
    const auto run_lines = polylines(folder / ("pond-" + std::string(figure) + ".svg"));
    const auto plot_lines =
        polylines(scratch_.path() / ("again-pond-" + std::string(figure) + ".svg"));
    ASSERT_EQ(run_lines.size(), plot_lines.size()) << figure;
    for (std::size_t k = 0; k < run_lines.size(); ++k) {
      EXPECT_EQ(run_lines[k].points, plot_lines[k].points) << figure << " line " << k;
    }
  }
}

// A run of very many steps: its settlement curve is drawn through a sample
// of them that shows its course from its first step to its last, as the
// curve of a run of fewer steps over the same times is, not through 200001
// points (a file of megabytes).
TEST(PlotFigures, ALongRunIsDrawnThroughASampleOfItsSteps) {
  struct Curve {
    std::size_t points = 0;
    double left = 1e300;
    double right = -1e300;
    std::uintmax_t bytes = 0;
  };
  slurox::test::TemporaryDirectory scratch;
  const auto curve_of = [&scratch](int steps) {
    slurox::cli::FigureData run;
    run.output_heights = {{0.0, 2.0}, {1e4, 1.0 + 1.0 / (1.0 + 1e4)}};
    for (int k = 0; k <= steps; ++k) {
      const double t = std::pow(10.0, -3.0 + 7.0 * k / steps);
      run.settlement.push_back({t, 1.0 + 1.0 / (1.0 + t)});
    }
    const fs::path file = scratch.path() / ("height-" + std::to_string(steps) + ".svg");
    slurox::cli::draw_height(run, file, slurox::cli::ImageFormat::Svg);
    // The curve's colour is the first of the series (its legend sample has
    // two points); PLplot draws a long line in pieces.
    Curve curve;
    for (const Polyline& line : polylines(file)) {
      if (line.stroke != "#313695" || line.points.size() < 3) continue;
      curve.points += line.points.size();
      for (const auto& point : line.points) {
        curve.left = std::min(curve.left, point.first);
        curve.right = std::max(curve.right, point.first);
      }
    }
    curve.bytes = fs::file_size(file);
    return curve;
  };
  const Curve every = curve_of(1000);
  const Curve sampled = curve_of(200000);
  EXPECT_GE(every.points, 1001u);  // every step, below the sampling
  EXPECT_GT(sampled.points, 1000u);
  EXPECT_LT(sampled.points, 9000u);
  EXPECT_EQ(sampled.left, every.left);
  EXPECT_EQ(sampled.right, every.right);
  EXPECT_LT(sampled.bytes, 1000000u);
}

// Whatever the run gives, a figure stays of a size a viewer opens: a curve
// that turns back at every one of its 200001 steps (which no sample of its
// course thins), a profile of 12000 nodes at each of 250 outputs.
TEST(PlotFigures, AFigureOfAnyRunIsBounded) {
  slurox::test::TemporaryDirectory scratch;
  slurox::cli::FigureData zigzag;
  zigzag.output_heights = {{0.0, 2.0}, {1e4, 1.0}};
  for (int k = 0; k <= 200000; ++k) {
    zigzag.settlement.push_back({std::pow(10.0, -3.0 + 7.0 * k / 200000), k % 2 ? 1.0 : 2.0});
  }
  const fs::path height = scratch.path() / "height.svg";
  slurox::cli::draw_height(zigzag, height, slurox::cli::ImageFormat::Svg);
  std::size_t points = 0;
  for (const Polyline& line : polylines(height)) {
    if (line.stroke == "#313695") points += line.points.size();
  }
  EXPECT_GT(points, 1000u);
  EXPECT_LT(points, 9000u);
  EXPECT_LT(fs::file_size(height), 2000000u);

  slurox::cli::FigureData outputs;
  std::vector<double> elevation;
  std::vector<double> void_ratio;
  for (int r = 12000; r >= 0; --r) {
    elevation.push_back(r * 1e-4);
    void_ratio.push_back(r % 2 ? 3.0 : 4.0);
  }
  for (int k = 0; k < 250; ++k) {
    outputs.outputs.push_back({static_cast<double>(k), elevation, void_ratio, void_ratio});
  }
  for (const auto draw : {slurox::cli::draw_profiles, slurox::cli::draw_excess_pressure}) {
    const fs::path file = scratch.path() / "profiles.svg";
    draw(outputs, file, slurox::cli::ImageFormat::Svg);
    EXPECT_LT(fs::file_size(file), 30000000u);
    // The last output is drawn: its line's colour is the last of the ramp.
    const auto lines = polylines(file);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const Polyline& l) { return l.stroke == "#78001E"; }));
  }
}

// The numbers written as labels of one axis of an SVG: those whose text
// ends at its point (the height or elevation axis, left of the frame), or
// those centred on it (the axis below, and the title, which is no number).
std::vector<double> axis_labels(const fs::path& file, const std::string& anchor) {
  const std::string svg = read_bytes(file);
  const std::regex text("<text([^>]*)>([\\s\\S]*?)</text>");
  const std::regex reference("&#x([0-9a-fA-F]+);");
  std::vector<double> labels;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator();
       ++it) {
    if ((*it)[1].str().find("text-anchor=\"" + anchor + "\"") == std::string::npos) continue;
    const std::string coded = (*it)[2];
    std::string decoded;
    for (auto c = std::sregex_iterator(coded.begin(), coded.end(), reference);
         c != std::sregex_iterator(); ++c) {
      decoded += static_cast<char>(std::stoi((*c)[1], nullptr, 16));
    }
    char* end = nullptr;
    const double value = std::strtod(decoded.c_str(), &end);
    if (!decoded.empty() && *end == '\0') labels.push_back(value);
  }
  return labels;
}

// Runs `draw` in a child process that may write no file past 16 MB and must
// end within a minute: a figure that never ends, or grows without bound, is
// a failed case and not a test that fills the disk.
bool draws_within_bounds(const std::function<void()>& draw) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit limit{16u << 20, 16u << 20};
    setrlimit(RLIMIT_FSIZE, &limit);
    alarm(60);
    try {
      draw();
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Values an axis cannot spread over (one value, values apart by rounding, a
// single time, numbers near the ends of the doubles) still give an axis of
// distinct labels, in a file of an ordinary size. Heights apart by rounding
// once drew ticks without end into a file of gigabytes.
TEST(PlotFigures, ADegenerateRangeDrawsASensibleAxis) {
  using slurox::cli::FigureData;
  using slurox::cli::ImageFormat;
  const double ten = 10.000000474974513;
  const auto heights = [](std::vector<slurox::cli::TimePoint> points) {
    FigureData run;
    run.output_heights = {points.front(), points.back()};
    run.settlement = std::move(points);
    return run;
  };
  const auto profile = [](std::vector<double> void_ratio, std::vector<double> excess) {
    FigureData run;
    run.outputs.push_back({1.0, {1.0, 0.5, 0.0}, std::move(void_ratio), std::move(excess)});
    run.output_heights = {{1.0, 1.0}};
    return run;
  };
  struct Case {
    const char* name;
    FigureData run;
    bool linear_x;  // the axis below holds numbers (not powers of ten)
    void (*draw)(const FigureData&, const fs::path&, ImageFormat);
  };
  const Case cases[] = {
      {"heights apart by rounding (GS = 1)",
       heights({{0.0, ten}, {0.0051, ten}, {0.0127, std::nextafter(ten, 0.0)}}), false,
       slurox::cli::draw_height},
      {"one height after the start", heights({{0.0, 2.0}, {5.0, 2.0}}), false,
       slurox::cli::draw_height},
      {"every height at one time", heights({{3.0, 2.0}, {3.0, 2.5}, {3.0, 1.5}}), false,
       slurox::cli::draw_height},
      {"times over six hundred decades", heights({{1e-300, 1.0}, {1.0, 0.9}, {1e300, 0.8}}),
       false, slurox::cli::draw_height},
      {"heights near the largest double", heights({{1.0, 1e308}, {2.0, -1e308}}), false,
       slurox::cli::draw_height},
      {"void ratios apart by rounding", profile({7.92, std::nextafter(7.92, 8.0), 7.92}, {}), true,
       slurox::cli::draw_profiles},
      {"excess pressures of rounding about zero", profile({1.0, 2.0, 3.0}, {0.0, 1e-300, 5e-310}),
       true, slurox::cli::draw_excess_pressure},
      {"excess pressures all zero", profile({1.0, 2.0, 3.0}, {0.0, 0.0, 0.0}), true,
       slurox::cli::draw_excess_pressure},
  };
  slurox::test::TemporaryDirectory scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = scratch.path() / "figure.svg";
    fs::remove(file);
    ASSERT_TRUE(draws_within_bounds([&] { c.draw(c.run, file, ImageFormat::Svg); }));
    EXPECT_LT(fs::file_size(file), 200000u);
    std::vector<std::vector<double>> axes{axis_labels(file, "end")};
    if (c.linear_x) axes.push_back(axis_labels(file, "middle"));
    for (std::vector<double> labels : axes) {
      EXPECT_GE(labels.size(), 2u);
      std::sort(labels.begin(), labels.end());
      EXPECT_EQ(std::adjacent_find(labels.begin(), labels.end()), labels.end())
          << "two labels alike on one axis";
    }
  }
}

// The example with solids as heavy as water: nothing settles, the run ends
// at once at its steady state, and its figures are drawn as any others are
// (within a minute and 16 MB a file, or the case fails).
TEST(PlotFigures, ALayerThatDoesNotSettleIsDrawn) {
  slurox::test::TemporaryDirectory scratch;
  std::string text = read_bytes(fs::path(SLUROX_EXAMPLES_DIR) / "tailings_slurry.toml");
  const std::size_t at = text.find("GS = 2.65");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 9, "GS = 1.0");
  // The legacy scheme runs such a layer; the adaptive one refuses it.
  const std::size_t scheme = text.find("scheme = \"adaptive\"");
  ASSERT_NE(scheme, std::string::npos);
  text.replace(scheme, 19, "scheme = \"legacy\"");
  std::ofstream(scratch.path() / "still.toml") << text;
  std::string out;
  ASSERT_EQ(slurox_cli("run '" + (scratch.path() / "still.toml").string() + "' -q -o '" +
                           (scratch.path() / "still").string() + "'",
                       out, scratch.path(), "ulimit -f 16384; timeout 60"),
            0)
      << out;
  EXPECT_NE(out.find("the top came down to the steady-state height"), std::string::npos) << out;
  for (const char* figure : {"height.svg", "profiles.svg", "excess-pressure.svg"}) {
    const fs::path file = scratch.path() / "still" / figure;
    EXPECT_LT(fs::file_size(file), 200000u) << figure;
    std::vector<double> labels = axis_labels(file, "end");
    std::sort(labels.begin(), labels.end());
    EXPECT_GE(labels.size(), 2u) << figure;
    EXPECT_EQ(std::adjacent_find(labels.begin(), labels.end()), labels.end()) << figure;
  }
}

// A file of the folder that is a folder, malformed or from other runs is
// named with what is wrong with it.
TEST_F(Plot, BrokenFilesAreNamed) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> spoil;
    const char* message;
  };
  const auto folder_for = [](const char* file) {
    return [file](const fs::path& dir) {
      fs::remove(dir / file);
      fs::create_directories(dir / file);
    };
  };
  const auto append = [](const char* file, std::string text) {
    return [file, text](const fs::path& dir) {
      std::ofstream(dir / file, std::ios::binary | std::ios::app) << text;
    };
  };
  const auto write = [](const char* file, std::string text) {
    return [file, text](const fs::path& dir) {
      std::ofstream(dir / file, std::ios::binary | std::ios::trunc) << text;
    };
  };
  const Case cases[] = {
      {"vd.out a folder", folder_for("vd.out"), "vd.out: is a folder, not a result file"},
      {"ts.out a folder", folder_for("ts.out"), "ts.out: is a folder, not a result file"},
      {"tc.out a folder", folder_for("tc.out"), "tc.out: is a folder, not a result file"},
      {"schedule.csv a folder", folder_for("schedule.csv"),
       "schedule.csv: is a folder, not a result file"},
      {"a record that is no crack record", append("tc.out", "    0.5000 deep\r\n"),
       "tc.out:9: expected a crack record (7F10.4, F10.7)"},
      {"the crack records of a second run",
       append("tc.out", HandRun::crack_headings()),
       "tc.out: holds 2 runs and "},
      {"a schedule of one number", append("schedule.csv", "12\n"),
       "schedule.csv:3: expected a line of two finite numbers"},
      {"a history without its heights", write("history.csv", "time,step\n1,1\n"),
       "history.csv:1: expected a header with the column \"height\""},
      {"a history with a word for a time", write("history.csv", "time,height\n1,2\nsoon,1\n"),
       "history.csv:3: expected a number in the column \"time\""},
      {"a history with a height that is no number",
       write("history.csv", "time,height\n1,2\n2,NaN\n"),
       "history.csv:3: expected a finite time and height"},
      {"a history with a time past every number",
       write("history.csv", "time,height\n1,2\ninf,1\n"),
       "history.csv:3: expected a finite time and height"},
      {"the profiles' header without rows",
       write("profiles.csv", "time,node,elevation,excess_pore_pressure\n"),
       "profiles.csv:2: expected the rows of the listings after the header"},
      {"the profiles of another run",
       write("profiles.csv", "time,node,elevation,excess_pore_pressure\n0,2,1,0\n0,1,0,1\n"),
       "profiles.csv: holds 1 listings and the last run of "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = scratch_.path() / "broken";
    fs::remove_all(dir);
    HandRun run = drying_run();
    run.schedule = "time,placed_height\n0,0\n";
    run.write(dir);
    c.spoil(dir);
    EXPECT_EQ(slurox_cli("plot '" + dir.string() + "'", out_, scratch_.path()), 2);
    EXPECT_NE(out_.find("slurox: cannot read the results: " + (dir / "").string() + c.message),
              std::string::npos)
        << out_;
  }
}

}  // namespace

#pragma once
// `slurox plot DIR [-o NAME] [--run N] [--force] [--png]`: reads the result
// files of the run folder DIR and draws its figures (cli/plot.h) as SVG files
// (and PNG files with --png): the
// profiles from "vd.out", the heights of the outputs from "ts.out", the crust
// of a desiccation run from "tc.out", and, when the program wrote them, the
// settlement after every step from "history.csv" and the excess pore
// pressures from "profiles.csv".
//
//   without -o        DIR/profiles.svg, DIR/height.svg, ... (and .png with --png)
//   -o NAME           NAME-profiles.svg, NAME-height.svg, ... (and .png with --png)
//   -o an existing directory: the default names inside it
//
// A figure is drawn over an earlier file of its name, never through a
// symbolic link: a link in the place of a figure refuses the command, or with
// --force is removed (the link, never its target) and the figure drawn in its
// place. A folder in the place of a figure refuses the command.
//
// A folder whose files hold several runs (a host that ran twice) is drawn for
// its last run unless --run names another, counting from 1.

#include <filesystem>
#include <iosfwd>
#include <string>

namespace slurox::cli {

struct PlotRequest {
  std::filesystem::path directory;
  std::string output;  // empty for the default names inside the folder
  int run = 0;         // 1 for the first run of the files; 0 for the last
  bool replace = false;  // --force: remove a symbolic link in the place of a figure
  bool png = false;      // --png: the figures as PNG too
  // --time-axis: "linear" or "log"; empty for the one the span of the
  // folder's case suits (log for a folder without case.toml).
  std::string time_axis;
};

// Writes the figures and lists the files written on `out`; problems go to
// `err`. Returns the exit status: 0 when the figures were written, 1 when a
// figure cannot be drawn, 2 when DIR is not a folder, its result files cannot
// be read (a malformed record, a number that is not finite where a run writes
// none, a table without rows, a FIFO or a device in the place of a file),
// --run names no run of it, or the figures cannot go where they are to go (the
// folder of NAME is a file; a figure's place holds a folder or, without
// --force, a symbolic link); nothing is written then.
int plot_command(const PlotRequest& request, std::ostream& out, std::ostream& err);

}  // namespace slurox::cli

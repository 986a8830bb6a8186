#include "cli/plot_command.h"

#include <optional>
#include <stdexcept>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/plot.h"
#include "cli/result_files.h"
#include "cli/run_folder.h"
#include "slurox/case.hpp"
#include "slurox/report.hpp"
#include "platform/folder_files.h"
#include "report/periods_table.h"

namespace slurox::cli {
namespace {

namespace fs = std::filesystem;

constexpr int kPlotFailure = 1;
constexpr int kBadUsage = 2;

// The figures are drawn over earlier figures of the same names (drawn from
// the same files, or to be replaced by the user's asking), but never through
// a symbolic link: its target may be anybody's file.
constexpr platform::FolderWriter kPlotWriter{
    "slurox plot", "a symbolic link in the place of a figure",
    "plot again with --force to remove the link (never what it points to) and draw the figure "
    "there, or choose other names with -o"};

// Makes the places of the figures ready: a folder there refuses the command;
// a symbolic link refuses it too, or with replace is removed. Returns empty
// when the figures can be drawn, else what is in the way (nothing removed).
std::string prepare_figure_places(const std::vector<fs::path>& figures, bool replace) {
  if (figures.empty()) return {};
  // Every figure of one name (cli/plot.h) is in one folder.
  const fs::path folder =
      figures.front().has_parent_path() ? figures.front().parent_path() : fs::path(".");
  std::vector<std::string> names;
  std::vector<std::string> links;
  for (const fs::path& figure : figures) {
    names.push_back(figure.filename().string());
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(figure, error))) links.push_back(names.back());
  }
  // With replace set, folder_problem looks for folders in the way alone.
  if (std::string problem = platform::folder_problem(folder, platform::name_views(names), true,
                                                     kPlotWriter);
      !problem.empty()) {
    return problem;
  }
  return platform::clear_folder(folder, platform::name_views(links), replace, kPlotWriter);
}

// The case the folder's run was made of, from its case.toml; none for a
// folder of an earlier version of the program.
std::optional<Case> folder_case(const fs::path& folder) {
  const fs::path file = folder / std::string(kCaseFileName);
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  try {
    return read_case(file);
  } catch (const CaseError&) {
    return std::nullopt;
  }
}

}  // namespace

int plot_command(const PlotRequest& request, std::ostream& out, std::ostream& err) {
  std::error_code error;
  if (!fs::is_directory(request.directory, error)) {
    err << "slurox: " << request.directory.string() << " is not a run folder\n";
    return kBadUsage;
  }
  try {
    const std::vector<RunRecords> runs = read_run_folder(request.directory);
    if (runs.empty()) {
      err << "slurox: " << request.directory.string() << " holds no output of a run\n";
      return kBadUsage;
    }
    const int count = static_cast<int>(runs.size());
    if (request.run < 0 || request.run > count) {
      err << "slurox: --run " << request.run << ": the files of " << request.directory.string()
          << " hold " << count << " run" << (count == 1 ? "" : "s") << "\n";
      return kBadUsage;
    }
    const RunRecords& run = runs[static_cast<std::size_t>(request.run == 0 ? count : request.run) - 1];

    const fs::path name = request.output.empty() ? request.directory : fs::path(request.output);
    FigureData figures = figure_data(run);
    const std::optional<Case> run_case = folder_case(request.directory);
    if (run_case) figures.units = run_case->units;
    // A pond's periods, from the table the program wrote with every digit.
    if (run_case && run_case->pond && fs::is_regular_file(request.directory / "periods.csv")) {
      try {
        figures.periods = report::read_periods(request.directory / "periods.csv");
      } catch (const std::runtime_error& e) {
        err << "slurox: cannot read the results: " << e.what() << "\n";
        return kBadUsage;
      }
      figures.periods_start = run_case->times.start;
    }
    figures.log_time = request.time_axis.empty() ? !run_case || log_time_axis_suits(*run_case)
                                                 : request.time_axis == "log";
    const FigureFiles files = figure_files(name);
    const FigureFormats formats = request.png ? FigureFormats::SvgAndPng : FigureFormats::Svg;
    if (const std::string problem =
            prepare_figure_places(figures_to_draw(figures, files, formats), request.replace);
        !problem.empty()) {
      err << "slurox: " << problem << "\n";
      return kBadUsage;
    }
    if (!request.output.empty() && !fs::is_directory(name, error) && name.has_parent_path()) {
      fs::create_directories(name.parent_path(), error);
    }
    const std::vector<fs::path> written = draw_figures(figures, files, formats);
    if (count > 1) {
      out << "run " << (request.run == 0 ? count : request.run) << " of " << count << " in "
          << request.directory.string() << "\n";
    }
    for (const fs::path& file : written) out << file.string() << "\n";
    if (!has_height_points(figures) && figures.log_time) {
      err << "slurox: no output after time 0, so no height figure (its time axis is "
             "logarithmic)\n";
    }
    return 0;
  } catch (const ResultFileError& e) {
    // The folder's files are the command's input: what cannot be read is
    // refused as a folder that cannot be used is.
    err << "slurox: cannot read the results: " << e.what() << "\n";
    return kBadUsage;
  } catch (const PlotError& e) {
    err << "slurox: cannot draw the figures: " << e.what() << "\n";
  }
  return kPlotFailure;
}

}  // namespace slurox::cli

#include "cli/plot_command.h"

#include <ostream>
#include <system_error>

#include "cli/plot.h"
#include "cli/result_files.h"

namespace slurox::cli {
namespace {

constexpr int kPlotFailure = 1;
constexpr int kBadUsage = 2;

}  // namespace

int plot_command(const PlotRequest& request, std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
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
    if (!request.output.empty() && !fs::is_directory(name, error) && name.has_parent_path()) {
      fs::create_directories(name.parent_path(), error);
    }
    const FigureData figures = figure_data(run);
    const std::vector<fs::path> written = draw_figures(figures, figure_files(name));
    if (count > 1) {
      out << "run " << (request.run == 0 ? count : request.run) << " of " << count << " in "
          << request.directory.string() << "\n";
    }
    for (const fs::path& file : written) out << file.string() << "\n";
    if (!has_height_points(figures)) {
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

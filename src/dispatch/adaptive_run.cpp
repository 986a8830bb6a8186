#include "dispatch/adaptive_run.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>
#include <optional>
#include <ostream>
#include <string>

#include "adaptive/scheme.h"
#include "case_file/deposit_column.h"
#include "dispatch/adaptive_files.h"
#include "dispatch/adaptive_result.h"
#include "dispatch/case_echo.h"
#include "output/record_writer.h"
#include "pond/periods.h"
#include "pond/pond_filling.h"
#include "run/run_folder.h"
#include "run/run_state.h"
#include "run/session_files.h"
#include "base/run_stop.h"

namespace slurox::case_file {
namespace {

// Tells the caller's observer of the scheme's steps and outputs, in the
// names of the Result. An output's height_error is left out (face_profile
// gives none before the estimate): its estimate is made once the run is over.
class ObserverBridge final : public adaptive::Watcher {
 public:
  ObserverBridge(Observer& observer, const Case& c) : observer_(observer), case_(c) {}

  bool on_step(const adaptive::HistoryRow& row) override {
    return observer_.on_step(history_row(case_, row, ++steps_)) == Decision::Continue;
  }
  bool on_output(const adaptive::Profile& output) override {
    return observer_.on_output(face_profile(output, case_.material, true)) ==
           Decision::Continue;
  }

 private:
  Observer& observer_;
  const Case& case_;
  std::int32_t steps_ = 0;
};

Result stopped(const RunStop& stop) {
  Result r;
  r.summary.ending = RunEnding::Stopped;
  r.summary.status = stop.status();
  r.message = stop.what();
  return r;
}

// The cells of a deposit's run by the names of their materials; none for a
// run stopped by a numerical failure, which leaves out its final column.
std::vector<DepositCell> deposit_cells_of(const Case& c, const adaptive::Solution& s,
                                          const std::string& deposit_material) {
  if (s.summary.ending == adaptive::Ending::Stopped ||
      s.summary.ending == adaptive::Ending::Refused) {
    return {};
  }
  std::vector<std::string> names;
  for (const auto& [name, m] : c.materials) names.push_back(name);
  const adaptive::FinalCells& f = s.final_cells;
  std::vector<DepositCell> cells(f.solids.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    cells[i].material =
        names.empty() ? deposit_material : names[static_cast<std::size_t>(f.soil[i])];
    cells[i].solids = f.solids[i];
    cells[i].void_ratio = f.void_ratio[i];
    cells[i].largest_stress = f.largest_stress[i];
  }
  return cells;
}

void write_deposit_cells(const std::filesystem::path& folder, const std::vector<DepositCell>& cells,
                         const Units& units, std::ostream& console) {
  const std::filesystem::path path = folder / std::string(kDepositColumnFile);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  write_deposit_column(file, cells, units);
  file.close();
  if (!file.good()) {
    const std::string line = "CANNOT WRITE " + path.string();
    output::write_free(console, {std::string_view(line)});
  }
}

}  // namespace

Result run_adaptive(const Case& c, const RunOptions& options, const std::string& deposit_material) {
  const run_control::HeldRunFolder folder(options);
  if (!folder.problem().empty()) return folder.refused();
  std::ostream no_console(nullptr);
  std::ostream& console = options.console != nullptr ? *options.console : no_console;
  run_control::SessionFiles files;
  if (options.directory) {
    files.directory = *options.directory;
  } else {
    files.write_files = false;  // the streams stay closed and take nothing
  }
  try {
    open_adaptive_files(files, console);
  } catch (const RunStop& stop) {
    run_control::flush_files(files);
    return stopped(stop);
  }
  if (c.has_materials()) {
    // The echo holds the values of one soil; a deposit of several is told by
    // its layers (the case file written beside the run gives them).
    output::write_free(console, {"A DEPOSIT OF", static_cast<std::int32_t>(c.deposit.size()),
                                 " LAYERS OF", static_cast<std::int32_t>(c.materials.size()),
                                 " MATERIALS"});
  } else {
    // A pond's stages by the dry tonne as the rate stages the run places.
    write_case_echo(files.input, pond::as_rate_stages(c));
  }
  output::write_free(console, {"THE ADAPTIVE SCHEME: CELLS", c.numerics.elements, " RTOL",
                               c.numerics.rtol, " ATOL", c.numerics.atol});

  adaptive::Options scheme;
  scheme.estimate_error = c.numerics.error_estimate.value_or(options.error_estimate);
  std::optional<ObserverBridge> bridge;
  if (options.observer != nullptr) {
    bridge.emplace(*options.observer, c);
    scheme.watcher = &*bridge;
  }
  // The scheme reads one list of output times: the listed ones and those of every.
  // and a pond's stages by the dry tonne as the rate stages they raise the
  // surface by.
  Case listed = pond::as_rate_stages(c);
  listed.times.output = output_times(c.times);
  listed.times.every.reset();
  listed.times.until.reset();
  const adaptive::Solution solution = adaptive::solve(listed, scheme);
  Result result = result_of(c, solution);
  pond::DryPond dry;
  result.periods = pond::periods_of(c, result, &dry);
  if (c.pond) result.summary.pond_balance_error = pond::pond_balance_error(result.periods);
  const RewrittenCodes codes = rewritten_codes(c);
  result.rewritten.top_code = codes.top_code;
  result.rewritten.bottom_code = codes.bottom_code;
  result.rewritten.desiccation_code = codes.desiccation_code;
  write_adaptive_files(files, console, c, solution, result);
  std::vector<std::string> warnings = solution.warnings;
  if (const std::string ran_dry = pond::dry_pond_warning(dry, c.units); !ran_dry.empty()) {
    warnings.push_back(ran_dry);
  }
  for (const std::string& warning : warnings) {
    const std::string line = "WARNING: " + warning;
    output::write_free(console, {std::string_view(line)});
  }
  if (options.directory && (c.has_materials() || !deposit_material.empty())) {
    const std::vector<DepositCell> cells = deposit_cells_of(c, solution, deposit_material);
    if (!cells.empty()) write_deposit_cells(*options.directory, cells, c.units, console);
  }
  run_control::flush_files(files);
  console.flush();
  return result;
}

}  // namespace slurox::case_file

/*
 * Turns a finished run's folder, or a sweep's, into one HTML page and prints the page's path. The
 * command first checks the folder, then the page's place, then takes the folder's lock, and reads
 * tables only after that. A sweep goes to its own writer, which needs no case file; a run needs
 * both its case and its tables. Problems with the input or the page's place return 2, a page that
 * cannot be written returns 1.
 */
#include "cli/report_command.h"

#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "cli/run_folder.h"
#include "slurox/case.hpp"
#include "slurox/folder_lock.hpp"
#include "slurox/report.hpp"

namespace slurox::cli {
namespace {

constexpr int kBadUsage = 2;
constexpr int kWriteFailure = 1;

namespace fs = std::filesystem;

// Binary mode keeps the line endings as they are in the file. A file that cannot be opened gives
// an empty string, not an error.
std::string text_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A sweep's page, from its tables alone.
int write_sweep_page(const fs::path& folder, const fs::path& page, const std::string& title,
                     std::ostream& out, std::ostream& err) {
  std::string html;
  try {
    // The whole page is built in memory before the file is opened, since opening truncates it:
    // unreadable tables leave an earlier page as it was.
    html = sweep_report_html(folder, title);
  } catch (const std::runtime_error& e) {
    err << "slurox: cannot read the sweep's tables: " << e.what() << "\n";
    return kBadUsage;
  }
  std::ofstream file(page, std::ios::binary | std::ios::trunc);
  file << html;
  // Closing flushes the buffer, so the check below also catches a write that fails only at the
  // flush.
  file.close();
  if (!file.good()) {
    err << "slurox: cannot write " << page.string() << "\n";
    return kWriteFailure;
  }
  out << page.string() << "\n";
  return 0;
}

}  // namespace

int report_command(const ReportRequest& request, std::ostream& out, std::ostream& err) {
  const fs::path& folder = request.directory;
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    err << "slurox: " << folder.string() << " is not a run folder\n";
    return kBadUsage;
  }
  const fs::path case_file = folder / std::string(kCaseFileName);
  const bool sweep = is_sweep_folder(folder);
  if (!sweep && !fs::is_regular_file(case_file, error)) {
    err << "slurox: " << folder.string() << " holds no " << kCaseFileName
        << ": not the folder of a run of this version of the program\n";
    return kBadUsage;
  }
  const fs::path page =
      request.output.empty() ? folder / std::string(kReportFileName) : request.output;
  // Never written through a link, nor over a folder.
  if (fs::is_symlink(fs::symlink_status(page, error)) || fs::is_directory(page, error)) {
    err << "slurox: " << page.string() << " is a symbolic link or a folder: the report is not "
        << "written there\n";
    return kBadUsage;
  }
  // Not while a run writes the folder's tables.
  const FolderLock lock(folder, false);
  // The lock lives until the function returns, so it covers both the reading and the writing, for
  // a sweep as for a run.
  if (!lock.held()) {
    err << "slurox: " << lock.problem() << "\n";
    return kBadUsage;
  }
  const std::string title = fs::absolute(folder, error).filename().string();
  // A folder that counts as a sweep is reported as one even when it also holds a case file.
  if (sweep) return write_sweep_page(folder, page, title, out, err);
  Case run_case;
  Result result;
  try {
    run_case = read_case(case_file);
    result = read_run_tables(folder);
  } catch (const CaseError& e) {
    err << "slurox: cannot read the case of the run: " << e.what() << "\n";
    return kBadUsage;
  } catch (const std::runtime_error& e) {
    err << "slurox: cannot read the results: " << e.what() << "\n";
    return kBadUsage;
  }
  if (!write_report(page, run_case, result, text_of(case_file), title)) {
    err << "slurox: cannot write " << page.string() << "\n";
    return kWriteFailure;
  }
  out << page.string() << "\n";
  return 0;
}

}  // namespace slurox::cli

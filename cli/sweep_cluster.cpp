/*
 * Runs a sweep's cases on a Dask cluster through a Python child process, talking to it over two
 * pipes. A successful start must come before run: it forks the interpreter and waits for its ready
 * line. run then writes the cases to the child, closes that pipe, and reads one line back per case
 * until the child's output ends. Rows may come back in another order than they were sent, and are
 * held until those before them have been handed on. Both pipes and the child's process id are
 * shared by the methods, and run gives them all up, so another run needs another start.
 */
#include "cli/sweep_cluster.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/calibrate_command.h"
#include "slurox/case.hpp"
#include "sweep/case_record.h"

namespace slurox::cli {

namespace {

namespace fs = std::filesystem;

// How long the executor may take to start and reach the scheduler.
constexpr std::chrono::seconds kReadyWithin{90};

// Lines of the executor's output, read as they come, never waiting longer
// than a poll's interval so that the sweep can look at its stop and progress.
class LineReader {
 public:
  // The descriptor is borrowed: the reader never closes it.
  explicit LineReader(int fd) : fd_(fd) {}

  // A whole line (without its newline) when one came within `wait`; none
  // when none did yet; `ended` once the output has ended.
  std::optional<std::string> next(std::chrono::milliseconds wait, bool& ended) {
    ended = false;
    for (;;) {
      // Looked for before polling, since one read can bring several lines and the later ones would
      // otherwise wait for new output.
      if (const std::size_t end = buffer_.find('\n'); end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return line;
      }
      pollfd ready{fd_, POLLIN, 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
      if (polled < 0 && errno == EINTR) return std::nullopt;
      // A part of a line read so far stays in the buffer for the next call.
      if (polled == 0) return std::nullopt;
      char chunk[65536];
      const ssize_t got = ::read(fd_, chunk, sizeof chunk);
      if (got < 0 && errno == EINTR) return std::nullopt;
      if (got <= 0) {
        // End of output or a read error; an unfinished last line is dropped.
        ended = true;
        return std::nullopt;
      }
      buffer_.append(chunk, static_cast<std::size_t>(got));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

// A pipe may take only part of the text, so the rest is offered again until none is left. With
// SIGPIPE ignored, a reader that has gone shows up here as false.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

std::string first_problem(const CaseError& error) {
  return error.problems().empty() ? error.what() : error.problems().front().text;
}

// The text after the first `count` words of a line.
std::string_view after_words(std::string_view line, int count) {
  // With count 2, "failed 7 out of memory" gives "out of memory"; a line with too few words gives
  // an empty text.
  for (int k = 0; k < count; ++k) {
    const std::size_t space = line.find(' ');
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
  }
  return line;
}

// The case number is the second word: "row 12 ..." gives 12. A word that is missing or holds
// anything but digits gives none, which also keeps a sign away from stoull.
std::optional<std::size_t> index_of(std::string_view line) {
  const std::string_view rest = after_words(line, 1);
  const std::string word(rest.substr(0, rest.find(' ')));
  if (word.empty() || word.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::stoull(word));
}

}  // namespace

ClusterSweep::~ClusterSweep() { stop_child(); }

// Can be called at any stage and again, as each member is reset once released. The test on child_
// matters: kill with -1 would signal every process the user may signal.
void ClusterSweep::stop_child() {
  if (to_child_ != nullptr) std::fclose(to_child_);
  if (from_child_ != nullptr) std::fclose(from_child_);
  to_child_ = from_child_ = nullptr;
  if (child_ > 0) {
    ::kill(child_, SIGTERM);
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
}

std::string ClusterSweep::start(const std::string& address, bool series, bool profiles) {
  series_ = series;
  profiles_ = profiles;
  std::error_code ignored;
  const fs::path program = fs::read_symlink("/proc/self/exe", ignored);
  const PythonSetup setup = python_setup(program, std::getenv("SLUROX_PYTHON"));
  const char* pythonpath = std::getenv("PYTHONPATH");
  const fs::path folder = find_package_folder(setup, pythonpath);
  if (folder.empty()) {
    return "--scheduler hands the cases to a Dask cluster through the Python package slurox, "
           "which is not found: build it (SLUROX_BUILD_PYTHON) or install it, or put its "
           "folder on PYTHONPATH";
  }
  std::string path = folder.string();
  // The package's folder goes first, so it is found ahead of another slurox on the user's own
  // path.
  if (pythonpath != nullptr && *pythonpath != '\0') path += std::string(":") + pythonpath;

  int to[2];
  int from[2];
  // Close-on-exec keeps the parent's pipe ends out of the interpreter. If it held a copy of its
  // own input's write end, it would never see that input end. The ends put on stdin and stdout by
  // dup2 lose the flag and stay open.
  if (::pipe2(to, O_CLOEXEC) != 0) {
    return std::string("cannot make a pipe: ") + std::strerror(errno);
  }
  if (::pipe2(from, O_CLOEXEC) != 0) {
    ::close(to[0]);
    ::close(to[1]);
    return std::string("cannot make a pipe: ") + std::strerror(errno);
  }
  std::vector<std::string> arguments{setup.interpreter, "-m", "slurox.cluster_sweep", address};
  if (series) arguments.emplace_back("--series");
  if (profiles) arguments.emplace_back("--profiles");
  std::vector<char*> argv;
  // These pointers lead into the strings of arguments, which must not change from here on.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // A write to an executor that has ended fails instead of ending the program.
  ::signal(SIGPIPE, SIG_IGN);
  child_ = ::fork();
  if (child_ < 0) {
    return std::string("cannot start the cluster's executor: ") + std::strerror(errno);
  }
  if (child_ == 0) {
    ::dup2(to[0], STDIN_FILENO);
    ::dup2(from[1], STDOUT_FILENO);
    ::signal(SIGPIPE, SIG_DFL);
    ::setenv("PYTHONPATH", path.c_str(), 1);
    ::execvp(argv[0], argv.data());
    // Reached only when execvp fails. _exit then skips the parent's buffered output and
    // destructors, copied by the fork, and the parent sees the output end with no ready line.
    const std::string line = "slurox sweep: cannot run the Python interpreter " +
                             setup.interpreter + ": " + std::strerror(errno) + "\n";
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(127);
  }
  ::close(to[0]);
  ::close(from[1]);
  to_child_ = ::fdopen(to[1], "w");
  from_child_ = ::fdopen(from[0], "r");

  // The executor gives up on the scheduler after its own 20 seconds; this
  // bound is for an interpreter that never gets that far.
  const auto deadline = std::chrono::steady_clock::now() + kReadyWithin;
  // This reader and its buffer end with start, and run makes a new one, so the executor must send
  // nothing after the ready line until it gets cases.
  LineReader reader(::fileno(from_child_));
  while (std::chrono::steady_clock::now() < deadline) {
    bool ended = false;
    const std::optional<std::string> line = reader.next(std::chrono::milliseconds(250), ended);
    if (line && line->rfind("ready ", 0) == 0) {
      workers_ = std::strtoull(line->c_str() + 6, nullptr, 10);
      return {};
    }
    // Any other first line counts as a failure, just as an early end does.
    if (ended || line) {
      stop_child();
      return "--scheduler: the cases could not be handed to the Dask cluster at " + address +
             " (said above)";
    }
  }
  stop_child();
  return "--scheduler: the cluster's executor did not reach the scheduler at " + address +
         " within " + std::to_string(kReadyWithin.count()) + " seconds";
}

std::string ClusterSweep::run(const sweeping::SweepPlan& plan, const SweepSettings& settings) {
  const std::size_t total = plan.case_count();
  const std::size_t first = std::min(settings.first, total);
  // Rows done out of order wait here for those before them.
  std::map<std::size_t, SweepRow> waiting;
  std::size_t next = first;
  // Cases before first count as done already, so progress is told against the whole plan.
  std::size_t done = first;
  // If rows 2, 0 and 1 arrive in that order, 2 waits, 0 is handed on at once, and 1 then releases
  // both 1 and 2.
  const auto hand_in_order = [&] {
    for (auto found = waiting.find(next); found != waiting.end(); found = waiting.find(next)) {
      if (settings.row_done) settings.row_done(next, found->second);
      waiting.erase(found);
      ++next;
    }
  };
  const int to = ::fileno(to_child_);
  bool sent = true;
  for (std::size_t index = first; index < total && sent; ++index) {
    if (settings.stop && settings.stop()) break;
    std::string text;
    try {
      text = case_toml(with_changes(plan.base, plan.changes_of(index)));
    } catch (const CaseError& error) {
      // A case that its checks refuse is never sent; its row takes its place in the order here.
      waiting.emplace(index, refused_row(first_problem(error)));
      ++done;
      continue;
    }
    // The byte count in the heading line lets the case text hold newlines of its own. A failed
    // write ends the sending, and the reading below finds out how the executor ended.
    sent = write_all(
        to, "case " + std::to_string(index) + " " + std::to_string(text.size()) + "\n" + text);
  }
  // The end of its input tells the executor that no more cases come.
  std::fclose(to_child_);
  to_child_ = nullptr;
  // Needed when no answer will follow, as when every case was refused.
  hand_in_order();

  LineReader reader(::fileno(from_child_));
  auto last_progress = std::chrono::steady_clock::now();
  std::string problem;
  bool stopped = false;
  for (;;) {
    if (settings.stop && settings.stop()) {
      stopped = true;
      break;
    }
    bool ended = false;
    const std::optional<std::string> line = reader.next(settings.interval, ended);
    if (ended) break;
    if (line) {
      const std::optional<std::size_t> index = index_of(*line);
      SweepRow row;
      CaseSeries series;
      if (line->rfind("rerun ", 0) == 0) {
        rerun_ = std::strtoull(line->c_str() + 6, nullptr, 10);
        continue;
      }
      if (!index || *index < first || *index >= total || waiting.count(*index) != 0) {
        problem = "the cluster's executor sent a line that is not a case's: " + line->substr(0, 80);
        break;
      }
      if (line->rfind("row ", 0) == 0) {
        if (!sweeping::read_case_record(after_words(*line, 2), row, series)) {
          problem = "the record of case " + std::to_string(*index) + " is not one";
          break;
        }
      } else if (line->rfind("failed ", 0) == 0) {
        row = failed_row(std::string(after_words(*line, 2)));
      } else {
        problem = "the cluster's executor sent a line that is not a case's: " + line->substr(0, 80);
        break;
      }
      // Indexed by the case's number in the whole plan, not counted from first; a failed case
      // stores an empty series.
      if (settings.series) (*settings.series)[*index] = std::move(series);
      waiting.emplace(*index, std::move(row));
      ++done;
      hand_in_order();
    }
    const auto now = std::chrono::steady_clock::now();
    if (settings.progress && now - last_progress >= settings.interval) {
      settings.progress(done, total);
      last_progress = now;
    }
  }
  int status = 0;
  if (stopped || !problem.empty()) ::kill(child_, SIGTERM);
  // Closed before the wait: an executor blocked on a full pipe then gets an error instead of
  // keeping waitpid waiting.
  std::fclose(from_child_);
  from_child_ = nullptr;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  if (settings.progress) settings.progress(done, total);
  // Once every row has been handed on, the executor's exit status no longer matters; a stop asked
  // for by the caller is not a problem either.
  if (stopped || next == total) return problem;
  if (problem.empty()) {
    problem = "the cluster's executor ended (" +
              (WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                 : "signal " + std::to_string(WTERMSIG(status))) +
              ") with " + std::to_string(total - done) + " of " + std::to_string(total) +
              " cases not done";
  }
  return problem;
}

}  // namespace slurox::cli

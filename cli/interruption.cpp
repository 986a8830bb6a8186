#include "cli/interruption.h"

#include <signal.h>

#include <atomic>

namespace slurox::cli {
namespace {

// Written by the handler, which may do nothing else: a lock-free atomic is
// safe to store to from a signal handler.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);

void note_signal(int signal) {
  int none = 0;
  received.compare_exchange_strong(none, signal);  // the first one is kept
}

}  // namespace

void ignore_file_size_signal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

void handle_interruptions() {
  struct sigaction note {};
  note.sa_handler = note_signal;
  sigemptyset(&note.sa_mask);
  // SA_RESETHAND: a second signal takes its default action, ending the
  // process. SA_RESTART: the program's reads and writes go on.
  note.sa_flags = SA_RESETHAND | SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction previous {};
    // A signal ignored when the program started (nohup, a shell's
    // background job) stays ignored.
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &note, nullptr);
  }
}

int interrupting_signal() { return received.load(); }

std::string interruption_text(int signal) {
  const char* name = signal == SIGINT    ? "SIGINT"
                     : signal == SIGTERM ? "SIGTERM"
                     : signal == SIGHUP  ? "SIGHUP"
                                         : nullptr;
  return "interrupted by " + (name != nullptr ? std::string(name)
                                              : "signal " + std::to_string(signal));
}

int interrupted_status(int signal) { return 128 + signal; }

Decision InterruptionWatch::on_step(const HistoryRow& step) {
  if (inner_ != nullptr) inner_->on_step(step);
  return interrupting_signal() != 0 ? Decision::Cancel : Decision::Continue;
}

Decision InterruptionWatch::on_output(const Profile& output) {
  if (inner_ != nullptr) inner_->on_output(output);
  return interrupting_signal() != 0 ? Decision::Cancel : Decision::Continue;
}

}  // namespace slurox::cli

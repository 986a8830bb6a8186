#pragma once
// The signals that ask the program to stop (SIGINT from the terminal,
// SIGTERM, SIGHUP when the terminal goes): their handlers only note the
// signal, and the runs under way read the note at their next step and end
// as cancelled runs, with every file written as at any end. The program then
// exits with 128 + the signal, as a shell reports a process the signal ended.
// A second such signal ends the process at once (the handler is reset by the
// first), for a user who will not wait for the step to finish.
//
// SIGXFSZ, raised by a write past the limit on the size of a file, is
// ignored: the write fails instead (EFBIG) and is reported as on a full disk.

#include <string>

#include "slurox/run_options.hpp"

namespace slurox::cli {

// Ignores SIGXFSZ; called once, at the start of main.
void ignore_file_size_signal();

// Installs the handlers of the signals that ask to stop; called once, by a
// command that runs cases.
void handle_interruptions();

// The signal that asked the program to stop; 0 while none has.
int interrupting_signal();

// "interrupted by SIGINT" and so on.
std::string interruption_text(int signal);

// The exit status of a program a signal interrupted: 128 + the signal.
int interrupted_status(int signal);

// Cancels the run once a signal has asked the program to stop; passes every
// step and output on to `inner` (a progress line) when there is one.
class InterruptionWatch final : public Observer {
 public:
  explicit InterruptionWatch(Observer* inner = nullptr) : inner_(inner) {}
  Decision on_step(const HistoryRow& step) override;
  Decision on_output(const Profile& output) override;

 private:
  Observer* inner_;
};

}  // namespace slurox::cli

/*
 * Opens a session's output files on first use and flushes those that are open; a file that cannot
 * be opened ends the run with a RunStop.
 */
#include "run/session_files.h"

#include "output/record_writer.h"
#include "base/run_stop.h"

namespace slurox::run_control {

void open_once(SessionFiles& files, std::ofstream& file, const char* name, std::ostream& console) {
  // Tested before the open, whose trunc flag would otherwise erase an earlier run's records.
  if (file.is_open() || !files.write_files) return;
  file.open(files.directory / name, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!file.is_open()) {
    output::write_free(console, {"UNABLE TO OPEN THE FILE ", name});
    throw RunStop(StopKind::RefusedInput, std::string("cannot open ") + name);
  }
}

void flush_files(SessionFiles& files) {
  for (std::ofstream* file :
       {&files.input, &files.vd, &files.heights, &files.voids, &files.ts, &files.tc}) {
    if (file->is_open()) file->flush();
  }
}

}  // namespace slurox::run_control

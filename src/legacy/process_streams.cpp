#include "legacy/process_streams.h"

#include <iostream>

#include "legacy/process_session.h"
#include "platform/console_stream.h"
#include "run/session_files.h"
#include "run/session_state.h"

namespace slurox::legacy {

namespace {

// An empty directory: every file is opened by its bare name, in whatever the
// current directory is when it is first needed. The node arrays have the node
// capacity from the start: the exported routines work on the host's arrays of
// that size, and every run finds its arrays as the first one left them.
Session make_process_session() {
  Session session(std::filesystem::path(), platform::console_output(), platform::console_input());
  run_control::grow_node_storage(session, kNodeCapacityEntries);
  return session;
}

}  // namespace

Session& process_session() {
  static Session session = make_process_session();
  return session;
}

std::ostream& console() { return platform::console_output(); }

std::ostream& vd_out() {
  run_control::SessionFiles& files = run_control::files_of(process_session());
  run_control::open_once(files, files.vd, "vd.out", console());
  return files.vd;
}

void flush_all() {
  process_session().flush();
  platform::console_output().flush();
  std::cout.flush();
}

}  // namespace slurox::legacy

#pragma once
// The C++ interface of slurox, in one header.
//
//   #include <slurox/slurox.hpp>
//   slurox::Result r = slurox::run_inputs(inputs);   // no file touched
//   for (const auto& p : r.outputs) std::printf("%g %g\n", p.time, p.excess_pore_pressure.back());
//
// run.hpp: RunInputs, the run's inputs by the legacy entry's names;
// case.hpp: Case, a case as a value; result.hpp: Result, a run's figures in
// memory; run_options.hpp: RunOptions, Observer and run_inputs; session.hpp:
// Session, runs one after the other with files that stay open; folder_lock.hpp:
// FolderLock, one run at a time in a folder; version.h: the version of the
// headers and of the library.

#include "slurox/case.hpp"
#include "slurox/folder_lock.hpp"
#include "slurox/result.hpp"
#include "slurox/run.hpp"
#include "slurox/run_options.hpp"
#include "slurox/run_stop.hpp"
#include "slurox/session.hpp"
#include "slurox/version.h"

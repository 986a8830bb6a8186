#pragma once
// The C++ interface of slurox, in one header.
//
//   #include <slurox/slurox.hpp>
//   slurox::Result r = slurox::run(slurox::read_case("case.toml"));   // no file touched
//   for (const auto& p : r.outputs) std::printf("%g %g\n", p.time, p.excess_pore_pressure.back());
//
// case.hpp: Case, a case as a value, and its case file (read_case,
// parse_case, check_case, with_changes, case_toml); result.hpp: Result, a
// run's figures in memory; run_options.hpp: run, RunOptions and Observer;
// folder_lock.hpp: FolderLock, one run at a time in a folder; version.h: the
// version of the headers and of the library.
//
// Every name is in the namespace slurox, through its inline namespace of the
// generation of the interface (slurox::v1): a program names slurox::Case,
// while its object files name the generation it was built against. The path
// of the legacy entry (RunInputs, run_inputs, Session) is slurox/legacy.hpp,
// which this header leaves out.

#include "slurox/case.hpp"
#include "slurox/folder_lock.hpp"
#include "slurox/result.hpp"
#include "slurox/run_options.hpp"
#include "slurox/version.h"

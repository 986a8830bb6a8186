#pragma once
// Running a case in memory:
//
//   slurox::Result r = slurox::run(slurox::read_case("case.toml"));   // no file touched
//
// A header of its own: the core's own run namespace (slurox::run) would hide
// the function from its sources. Part of the case library (slurox::case), the
// one that reads case files.

#include "slurox/case.hpp"
#include "slurox/result.hpp"
#include "slurox/run_options.hpp"

namespace slurox {

// Runs a case: check_case first, whose problems it throws as a CaseError
// (nothing is run or written then), then the run's inputs of the case
// (run_inputs), with the console answers the case gives unless the options
// give their own.
Result run(const Case& c, const RunOptions& options = {});

}  // namespace slurox

#pragma once
// A stop of the run: a condition the run cannot go on from. The routine that
// meets it has already written its console message; the stop carries the
// process status the legacy entry ends with and a short description.
//
// The core never ends the process: it throws RunStop to its caller. Used
// inside the library and by the legacy shells only: a run of the library's
// interface gives its stop back in its result.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "slurox/slurox.h"

namespace slurox {

enum class StopKind : std::int32_t {
  RefusedInput = SLUROX_STATUS_REFUSED_INPUT,
  NumericalFailure = SLUROX_STATUS_NUMERICAL_FAILURE,
  MinimumVoidRatio = SLUROX_STATUS_MINIMUM_VOID_RATIO,
};

class RunStop : public std::runtime_error {
 public:
  RunStop(StopKind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  StopKind kind() const { return kind_; }
  std::int32_t status() const { return static_cast<std::int32_t>(kind_); }

 private:
  StopKind kind_;
};

}  // namespace slurox

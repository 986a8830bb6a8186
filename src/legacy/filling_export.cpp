// The staged-filling step with its by-reference C signature. Each thread keeps
// its own work arrays.
//
// The interface carries no stage count: all 50 entries of the stage table are
// taken as stages. The entries after a run's last stage hold -1.0, pauses that
// ended before the run began, so they are passed over and place nothing.

#include <cstddef>
#include <span>

#include "legacy/guard.h"
#include "slurox/slurox.h"
#include "solver/step.h"

namespace {

std::span<double> nodes(double* array) { return {array, SLUROX_NODE_CAPACITY}; }
std::span<const double> stages(const double* array) {
  return {array, static_cast<std::size_t>(slurox::kTableCapacity)};
}

}  // namespace

extern "C" {

SLUROX_API void step_(const int32_t* NNODE, int32_t* ISTAGEFLAG, const double* TBFN,
                      const double* TEFN, double* ZNODE, double* DT, double* ERATIO,
                      const double* FRH, const double* E0, const double* K0, double* TIME,
                      const double* ZBOT, double* DXI, int32_t* ISTAGE, const double* HREF,
                      double* DTLAST, const double* DTMAX) {
  slurox::legacy::guarded([&] {
    thread_local slurox::solver::StepScratch scratch;
    slurox::solver::step(*NNODE, *ISTAGEFLAG, stages(TBFN), stages(TEFN), nodes(ZNODE), *DT,
                         nodes(ERATIO), stages(FRH), *E0, *K0, *TIME, *ZBOT, nodes(DXI),
                         *ISTAGE, *HREF, *DTLAST, *DTMAX, slurox::kTableCapacity,
                         scratch);
  });
}

}  // extern "C"

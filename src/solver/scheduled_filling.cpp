#include "solver/scheduled_filling.h"

#include <cmath>
#include <cstddef>

#include "base/one_based.h"

namespace slurox::solver {

namespace {

bool is_layer(double TBF, double TEF, double FRH) { return FRH > 0.0 && TEF == TBF; }

}  // namespace

void fill_by_schedule(std::int32_t NNODE, std::int32_t& ISTAGEFLAG, std::span<const double> TBFN,
                      std::span<const double> TEFN, std::span<double> ZNODE, double start,
                      double& DT, std::span<double> ERATIO, std::span<const double> FRH,
                      double E0, double K0, double& TIME, double ZBOT, std::span<double> DXI,
                      std::int32_t& ISTAGE, double HREF, double DTMAX, std::int32_t NS,
                      double& placed_ahead, StepScratch& scratch) {
  const std::int32_t N = NNODE;
  require_stage_call("fill_by_schedule", N, NS, ISTAGE, ZNODE, ERATIO, DXI, TBFN, TEFN, FRH);
  const OneBased begins(TBFN);
  const OneBased ends(TEFN);
  const OneBased rate(FRH);

  double S = 0.0;  // height at E0 placed in this step
  std::int32_t K = ISTAGE;
  ISTAGEFLAG = 0;
  while (K <= NS) {
    if (is_layer(begins(K), ends(K), rate(K))) {
      if (begins(K) <= start) {  // its time has come: on it goes, and the next stage is examined
        S += rate(K);
        ++K;
        continue;
      }
      if (TIME > begins(K)) {  // the step lands on it; it goes on at the next step's start
        TIME = begins(K);
        DT = TIME - start;
      }
      break;
    }
    if (ends(K) <= start) {  // a pause or filling over before the step began
      ++K;
      continue;
    }
    // The step lies in stage K, or in the gap before it: it ends at the
    // stage's end at the latest, and lasts no more than a twentieth of the
    // stage (DTMAX when that is smaller), the rest of the stage being
    // divided into equal steps.
    double limit = (ends(K) - begins(K)) / 20.0;
    if (DTMAX < limit) limit = DTMAX;
    bool ended = false;
    if (TIME >= ends(K)) {
      TIME = ends(K);
      ended = true;
    } else if (TIME - start > limit && limit > 0.0) {
      const double rest = ends(K) - start;
      TIME = start + rest / std::ceil(rest / limit);
    }
    DT = TIME - start;
    if (rate(K) > 0.0) {
      const double from = begins(K) > start ? begins(K) : start;
      if (TIME > from) S += rate(K) * (TIME - from) * HREF / K0;
    }
    if (ended) {
      ++K;
    } else {
      ISTAGEFLAG = 1;
    }
    break;
  }
  ISTAGE = K;
  if (S > 0.0 && placed_ahead > 0.0) {
    const double taken = S < placed_ahead ? S : placed_ahead;
    placed_ahead -= taken;
    S -= taken;
  }
  if (S > 0.0) place_layer(S, N, ZNODE, ERATIO, DXI, E0, ZBOT, HREF, scratch);
}

double scheduled_height(std::span<const double> TBF, std::span<const double> TEF,
                        std::span<const double> FRH, std::int32_t NS, double start_time) {
  double height = 0.0;
  for (std::size_t s = 0; s < static_cast<std::size_t>(NS); ++s) {
    if (!(FRH[s] > 0.0)) continue;
    if (is_layer(TBF[s], TEF[s], FRH[s])) {
      height += FRH[s];
    } else if (TEF[s] > start_time) {
      const double from = TBF[s] > start_time ? TBF[s] : start_time;
      height += FRH[s] * (TEF[s] - from);
    }
  }
  return height;
}

}  // namespace slurox::solver

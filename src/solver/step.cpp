#include "solver/step.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

#include "solver/solids_mesh.h"

namespace slurox::solver {

namespace {

// A rise below this fraction of the top elevation (the single-precision value
// nearest 1e-9) is dropped rather than re-meshing the column for it.
constexpr double kNegligibleRise = 9.999999717180685e-10;

// The old column keeps at least this many nodes, however thick the layer.
constexpr std::int32_t kMinOldNodes = 50;

struct StageTable {
  OneBased<const double> TBFN;
  OneBased<const double> TEFN;
  OneBased<const double> FRH;

  // The stage limit DTS: a twentieth of the stage, never above DTMAX. It is 0
  // for a stage of zero duration, which makes a positive FRH a layer.
  double limit(std::int32_t K, double DTMAX) const {
    double DTS = (TEFN(K) - TBFN(K)) / 20.0;
    if (DTMAX < DTS || std::isnan(DTS)) DTS = DTMAX;
    return DTS;
  }
  bool is_layer(std::int32_t K, double DTS) const { return FRH(K) > 0.0 && DTS == 0.0; }

  // A pause or filling stage whose end lies at or before the start of the
  // step has no share in it; cutting the step back to that end would make it
  // zero or negative. A layer is placed whatever the time.
  bool has_ended(std::int32_t K, double DTMAX, double start) const {
    return !is_layer(K, limit(K, DTMAX)) && TEFN(K) <= start;
  }
};

}  // namespace

void place_layer(double S, std::int32_t N, std::span<double> ZNODE, std::span<double> ERATIO,
                 std::span<double> DXI, double E0, double ZBOT, double HREF,
                 StepScratch& scratch) {
  // Every old value is read into the work arrays before any result is written.
  const OneBased zin{std::span<const double>(ZNODE)};
  const OneBased ein{std::span<const double>(ERATIO)};
  const OneBased dxin{std::span<const double>(DXI)};
  const OneBased ws{std::span<double>(scratch.ws)};
  const OneBased sold{std::span<double>(scratch.sold)};
  const OneBased below{std::span<double>(scratch.below)};
  const OneBased eold{std::span<double>(scratch.eold)};
  const OneBased snew{std::span<double>(scratch.snew)};
  const OneBased upper{std::span<std::int32_t>(scratch.upper)};
  const OneBased enew{std::span<double>(scratch.enew)};
  const OneBased xi{std::span<double>(scratch.xi)};
  const OneBased dxi{std::span<double>(scratch.dxi)};
  const OneBased h{std::span<double>(scratch.h)};
  const OneBased z{std::span<double>(scratch.z)};
  const OneBased e{std::span<double>(scratch.e)};

  // New elements: the layer's share of the grown height in elements of the
  // mean size, at least one. The quotient is bounded before it is truncated
  // so that no value (not even one that is not a number) overflows.
  const double share = S / ((S + zin(N)) / (N - 1));
  std::int32_t NA = 1;
  if (share >= N) {
    NA = N;
  } else if (share >= 1.0) {
    NA = static_cast<std::int32_t>(share);
  }
  const std::int32_t M = N - NA < kMinOldNodes ? kMinOldNodes : N - NA;

  // The old column: solids heights and coordinates, its height at E0, and
  // the height at E0 below each node j - 1 for j = 2..N, summed from the
  // bottom element up (each one the sum for the node under it plus one more
  // element, the same additions in the same order as a sum from l = 1).
  double W = 0.0;
  sold(1) = 0.0;
  below(2) = 0.0;
  for (std::int32_t i = 1; i <= N - 1; ++i) {
    const double w = HREF * dxin(i);
    ws(i) = w / (1 + E0);
    W = W + w;
    sold(i + 1) = sold(i) + ws(i);
    if (i >= 2) below(i + 1) = below(i) + (1 + E0) * ws(i - 1);
  }
  for (std::int32_t i = 1; i <= N; ++i) eold(i) = E0 * ein(i);

  // M - 1 elements of equal solids height, the last node exactly on the old top.
  snew(1) = 0.0;
  for (std::int32_t i = 2; i <= M - 1; ++i) snew(i) = snew(i - 1) + sold(N) / (M - 1);
  snew(M) = sold(N);

  // upper(i): the old element j - 1..j that holds new node i.
  IntervalSearch interval(scratch.sold, N);
  for (std::int32_t i = 2; i <= M - 1; ++i) upper(i) = interval.upper(snew(i));

  // Void ratios interpolated linearly in the solids coordinate; fresh slurry
  // in the layer.
  enew(1) = eold(1);
  for (std::int32_t i = 2; i <= M - 1; ++i) {
    const std::int32_t j = upper(i);
    enew(i) = (snew(i) - sold(j - 1)) * ((eold(j) - eold(j - 1)) / ws(j - 1)) + eold(j - 1);
  }
  enew(M) = eold(N);
  for (std::int32_t i = M + 1; i <= N; ++i) enew(i) = E0;

  // Heights at E0 from the bottom node: the old column keeps its height W,
  // the layer adds S in N - M equal elements.
  xi(1) = 0.0;
  for (std::int32_t i = 2; i <= M - 1; ++i) {
    const std::int32_t j = upper(i);
    xi(i) = (snew(i) - sold(j - 1)) * (1 + E0) + below(j);
  }
  xi(M) = W;
  for (std::int32_t i = M + 1; i <= N; ++i) xi(i) = xi(i - 1) + S / (N - M);

  for (std::int32_t i = 1; i <= M - 1; ++i) dxi(i) = xi(i + 1) - xi(i);
  for (std::int32_t i = M; i <= N - 1; ++i) dxi(i) = S / (N - M);

  for (std::int32_t i = 1; i <= N - 1; ++i) {
    h(i) = (0.5 * (enew(i) + enew(i + 1)) + 1.0) * (dxi(i) / (1 + E0));
  }
  z(1) = ZBOT;
  for (std::int32_t i = 2; i <= N; ++i) z(i) = z(i - 1) + h(i - 1);

  // Node void ratios consistent with the element heights: each element's
  // mean void ratio is (1 + E0) h / dxi - 1. The last two elements of the old
  // column are solved together so that the old top keeps its void ratio.
  consistent_void_ratios(e, h, dxi, E0, M, eold(1), eold(N));
  for (std::int32_t i = M + 1; i <= N; ++i) e(i) = E0;

  const OneBased ZNODE_out(ZNODE);
  const OneBased ERATIO_out(ERATIO);
  const OneBased DXI_out(DXI);
  for (std::int32_t i = 1; i <= N; ++i) {
    ZNODE_out(i) = z(i);
    ERATIO_out(i) = e(i) / E0;
  }
  for (std::int32_t i = 1; i <= N - 1; ++i) DXI_out(i) = dxi(i) / HREF;
}

void step(std::int32_t NNODE, std::int32_t& ISTAGEFLAG, std::span<const double> TBFN,
          std::span<const double> TEFN, std::span<double> ZNODE, double& DT,
          std::span<double> ERATIO, std::span<const double> FRH, double E0, double K0,
          double& TIME, double ZBOT, std::span<double> DXI, std::int32_t& ISTAGE, double HREF,
          double& DTLAST, double DTMAX, std::int32_t NS, StepScratch& scratch) {
  const std::int32_t N = NNODE;
  if (N <= kMinOldNodes || N > kNodeCapacity || NS < 0 || NS > kTableCapacity ||
      ISTAGE < 1 || ISTAGE > NS + 1) {
    throw std::invalid_argument("step: node count, stage count or stage outside their range");
  }
  const auto nodes = static_cast<std::size_t>(N);
  const auto stages = static_cast<std::size_t>(NS);
  if (ZNODE.size() < nodes || ERATIO.size() < nodes || DXI.size() < nodes - 1 ||
      TBFN.size() < stages || TEFN.size() < stages || FRH.size() < stages) {
    throw std::invalid_argument("step: arrays shorter than the column or the stage table");
  }

  // Past the last stage a staged run goes on as one without filling.
  if (ISTAGE > NS) return;

  const StageTable table{OneBased(TBFN), OneBased(TEFN), OneBased(FRH)};
  std::int32_t K = ISTAGE;

  double S = 0.0;
  const double DTS = table.limit(K, DTMAX);

  // Stages over before the step began (the entries after the last stage, or
  // a stage the run reached late) are passed over with the step left as it is.
  const double start = TIME - DT;
  if (table.has_ended(K, DTMAX, start)) {
    do {
      ISTAGEFLAG = 0;
      K = K + 1;
    } while (K <= NS && table.has_ended(K, DTMAX, start));
    ISTAGE = K;
    return;
  }

  if (DT > DTS && DTS != 0.0) {
    TIME = TIME - DT + DTS;
    DT = DTS;
  }

  const double f = table.FRH(K);
  if (f <= 0.0) {
    // A pause: the step that passes its end is cut back to end there.
    if (TIME > table.TEFN(K) && ISTAGEFLAG != 0) {
      DT = table.TEFN(K) - (TIME - DT);
      TIME = table.TEFN(K);
      ISTAGEFLAG = 0;
      K = K + 1;
    } else if (TIME / table.TEFN(K) == 1.0 && ISTAGEFLAG != 0) {
      ISTAGEFLAG = 0;
      K = K + 1;
    } else {
      ISTAGEFLAG = 1;
    }
    ISTAGE = K;
    return;
  }

  if (DTS == 0.0) {
    // A layer placed at once, whatever its size. The stage after it is not
    // examined in this call: a pause has nothing to add, and a stage with a
    // positive FRH starts with the next step.
    S = f;
    ISTAGE = K + 1;
    place_layer(S, N, ZNODE, ERATIO, DXI, E0, ZBOT, HREF, scratch);
    return;
  }

  // Filling at a rate. The rise of a step uses the mean of the current and
  // the previous step; the last step of the stage, cut back to its end,
  // places its own length of rise in two halves.
  if (TIME < table.TEFN(K) || ISTAGEFLAG == 0) {
    ISTAGEFLAG = 1;
    S = S + ((DT + DTLAST) * f) * 0.5 * HREF / K0;
  } else {
    DT = table.TEFN(K) - (TIME - DT);
    TIME = table.TEFN(K);
    ISTAGEFLAG = 0;
    if (table.TEFN(K) > table.TBFN(K)) {
      DTLAST = DT;
      S = S + 0.5 * f * DT * HREF / K0;
    }
    if (table.TEFN(K) / table.TEFN(K) == 1.0) {  // an end that is finite and not zero
      K = K + 1;
      S = S + 0.5 * f * DT * HREF / K0;
    }
  }
  ISTAGE = K;

  if (S / ZNODE[nodes - 1] > kNegligibleRise) {
    place_layer(S, N, ZNODE, ERATIO, DXI, E0, ZBOT, HREF, scratch);
  }
}

}  // namespace slurox::solver

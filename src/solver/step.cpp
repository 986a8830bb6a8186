#include "solver/step.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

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

// ---- placing a layer ---------------------------------------------------------

// The work arrays of a placement: those of every remesh and the placement's
// own.
struct LayerWork : RemeshWork {
  explicit LayerWork(StepScratch& scratch)
      : RemeshWork(scratch),
        below(std::span<double>(scratch.below)),
        eold(std::span<double>(scratch.eold)),
        upper(std::span<std::int32_t>(scratch.upper)) {}

  OneBased<double> below;       // height at E0 under node j - 1
  OneBased<double> eold;        // void ratio, old node
  OneBased<std::int32_t> upper;  // the old node just above a new one
};

// The nodes M that carry the old column. The layer takes its share of the
// grown height in elements of the mean size, at least one; the quotient is
// bounded before it is truncated so that no value (not even one that is not
// a number) overflows. The old column keeps at least kMinOldNodes.
std::int32_t old_column_nodes(double S, std::int32_t N, double top) {
  const double share = S / ((S + top) / (N - 1));
  std::int32_t NA = 1;
  if (share >= N) {
    NA = N;
  } else if (share >= 1.0) {
    NA = static_cast<std::int32_t>(share);
  }
  return N - NA < kMinOldNodes ? kMinOldNodes : N - NA;
}

// The old column: solids heights and coordinates, its void ratios, and the
// height at E0 below each node j - 1 for j = 2..N, summed from the bottom
// element up (each one the sum for the node under it plus one more element,
// the same additions in the same order as a sum from l = 1). Returns its
// height at E0.
double read_old_column(const LayerWork& w, OneBased<const double> ein,
                       OneBased<const double> dxin, std::int32_t N, double E0, double HREF) {
  double W = 0.0;
  w.sold(1) = 0.0;
  w.below(2) = 0.0;
  for (std::int32_t i = 1; i <= N - 1; ++i) {
    const double height = HREF * dxin(i);
    w.ws(i) = height / (1 + E0);
    W = W + height;
    w.sold(i + 1) = w.sold(i) + w.ws(i);
    if (i >= 2) w.below(i + 1) = w.below(i) + (1 + E0) * w.ws(i - 1);
  }
  for (std::int32_t i = 1; i <= N; ++i) w.eold(i) = E0 * ein(i);
  return W;
}

// The old column onto nodes 1..M: M - 1 elements of equal solids height, the
// last node exactly on the old top; upper(i) is the old element j - 1..j
// that holds new node i, in which its void ratio is interpolated linearly in
// the solids coordinate and its height at E0 from the bottom node is found.
// The old column keeps its height W.
void remesh_old_column(const LayerWork& w, std::int32_t N, std::int32_t M, double W, double E0) {
  spread_evenly(w.snew, w.sold(1), w.sold(N), M);
  IntervalSearch interval(w.sold.span(), N);
  for (std::int32_t i = 2; i <= M - 1; ++i) w.upper(i) = interval.upper(w.snew(i));

  w.enew(1) = w.eold(1);
  for (std::int32_t i = 2; i <= M - 1; ++i) {
    const std::int32_t j = w.upper(i);
    w.enew(i) = linear_in_solids(w.snew(i), w.sold(j - 1), w.ws(j - 1), w.eold(j - 1), w.eold(j));
  }
  w.enew(M) = w.eold(N);

  w.xi(1) = 0.0;
  for (std::int32_t i = 2; i <= M - 1; ++i) {
    const std::int32_t j = w.upper(i);
    w.xi(i) = (w.snew(i) - w.sold(j - 1)) * (1 + E0) + w.below(j);
  }
  w.xi(M) = W;
  for (std::int32_t i = 1; i <= M - 1; ++i) w.dxi(i) = w.xi(i + 1) - w.xi(i);
}

// The layer onto nodes M..N: fresh slurry at E0 in N - M elements of equal
// height at E0, S in all.
void add_layer_nodes(const LayerWork& w, double S, std::int32_t N, std::int32_t M, double E0) {
  for (std::int32_t i = M + 1; i <= N; ++i) w.enew(i) = E0;
  for (std::int32_t i = M + 1; i <= N; ++i) w.xi(i) = w.xi(i - 1) + S / (N - M);
  for (std::int32_t i = M; i <= N - 1; ++i) w.dxi(i) = S / (N - M);
}

// ---- the stage of a step -------------------------------------------------------

// The step is cut back to end at `end`, keeping its start.
void end_step_at(double end, double& DT, double& TIME) {
  DT = end - (TIME - DT);
  TIME = end;
}

// Stages over before the step began (the entries after the last stage, or a
// stage the run reached late) are passed over with the step left as it is.
// Returns the first stage still to come.
std::int32_t pass_ended_stages(const StageTable& table, std::int32_t K, std::int32_t NS,
                               double DTMAX, double start, std::int32_t& ISTAGEFLAG) {
  do {
    ISTAGEFLAG = 0;
    K = K + 1;
  } while (K <= NS && table.has_ended(K, DTMAX, start));
  return K;
}

// A pause: the step that passes its end is cut back to end there. Returns
// the stage of the next step.
std::int32_t pause(const StageTable& table, std::int32_t K, std::int32_t& ISTAGEFLAG, double& DT,
                   double& TIME) {
  if (TIME > table.TEFN(K) && ISTAGEFLAG != 0) {
    end_step_at(table.TEFN(K), DT, TIME);
    ISTAGEFLAG = 0;
    K = K + 1;
  } else if (TIME / table.TEFN(K) == 1.0 && ISTAGEFLAG != 0) {
    ISTAGEFLAG = 0;
    K = K + 1;
  } else {
    ISTAGEFLAG = 1;
  }
  return K;
}

// Filling at the rate f: the height the step places. The rise of a step uses
// the mean of the current and the previous step; the last step of the stage,
// cut back to its end, places its own length of rise in two halves, and K
// moves on to the next stage.
double filling_rise(const StageTable& table, std::int32_t& K, double f, std::int32_t& ISTAGEFLAG,
                    double& DT, double& TIME, double& DTLAST, double HREF, double K0) {
  double S = 0.0;
  if (TIME < table.TEFN(K) || ISTAGEFLAG == 0) {
    ISTAGEFLAG = 1;
    S = S + ((DT + DTLAST) * f) * 0.5 * HREF / K0;
    return S;
  }
  end_step_at(table.TEFN(K), DT, TIME);
  ISTAGEFLAG = 0;
  if (table.TEFN(K) > table.TBFN(K)) {
    DTLAST = DT;
    S = S + 0.5 * f * DT * HREF / K0;
  }
  if (table.TEFN(K) / table.TEFN(K) == 1.0) {  // an end that is finite and not zero
    K = K + 1;
    S = S + 0.5 * f * DT * HREF / K0;
  }
  return S;
}

}  // namespace

void place_layer(double S, std::int32_t N, std::span<double> ZNODE, std::span<double> ERATIO,
                 std::span<double> DXI, double E0, double ZBOT, double HREF,
                 StepScratch& scratch) {
  // Every old value is read into the work arrays before any result is written.
  const OneBased ein{std::span<const double>(ERATIO)};
  const OneBased dxin{std::span<const double>(DXI)};
  const LayerWork w(scratch);

  const std::int32_t M = old_column_nodes(S, N, ZNODE[static_cast<std::size_t>(N) - 1]);
  const double W = read_old_column(w, ein, dxin, N, E0, HREF);
  remesh_old_column(w, N, M, W, E0);
  add_layer_nodes(w, S, N, M, E0);

  for (std::int32_t i = 1; i <= N - 1; ++i) {
    w.h(i) = (0.5 * (w.enew(i) + w.enew(i + 1)) + 1.0) * (w.dxi(i) / (1 + E0));
  }
  stack_elevations(w.z, w.h, ZBOT, N);

  // Node void ratios consistent with the element heights: each element's
  // mean void ratio is (1 + E0) h / dxi - 1. The last two elements of the old
  // column are solved together so that the old top keeps its void ratio.
  consistent_void_ratios(w.e, w.h, w.dxi, E0, M, w.eold(1), w.eold(N));
  for (std::int32_t i = M + 1; i <= N; ++i) w.e(i) = E0;

  write_nodes(ZNODE, ERATIO, w, E0, N);
  const OneBased DXI_out(DXI);
  for (std::int32_t i = 1; i <= N - 1; ++i) DXI_out(i) = w.dxi(i) / HREF;
}

void require_stage_call(std::string_view routine, std::int32_t N, std::int32_t NS,
                        std::int32_t ISTAGE, std::span<const double> ZNODE,
                        std::span<const double> ERATIO, std::span<const double> DXI,
                        std::span<const double> TBFN, std::span<const double> TEFN,
                        std::span<const double> FRH) {
  if (N <= kMinOldNodes || N > kNodeCapacity || NS < 0 || NS > kTableCapacity || ISTAGE < 1 ||
      ISTAGE > NS + 1) {
    throw std::invalid_argument(std::string(routine) +
                                ": node count, stage count or stage outside their range");
  }
  const auto nodes = static_cast<std::size_t>(N);
  const auto stages = static_cast<std::size_t>(NS);
  if (ZNODE.size() < nodes || ERATIO.size() < nodes || DXI.size() < nodes - 1 ||
      TBFN.size() < stages || TEFN.size() < stages || FRH.size() < stages) {
    throw std::invalid_argument(std::string(routine) +
                                ": arrays shorter than the column or the stage table");
  }
}

void step(std::int32_t NNODE, std::int32_t& ISTAGEFLAG, std::span<const double> TBFN,
          std::span<const double> TEFN, std::span<double> ZNODE, double& DT,
          std::span<double> ERATIO, std::span<const double> FRH, double E0, double K0,
          double& TIME, double ZBOT, std::span<double> DXI, std::int32_t& ISTAGE, double HREF,
          double& DTLAST, double DTMAX, std::int32_t NS, StepScratch& scratch) {
  const std::int32_t N = NNODE;
  require_stage_call("step", N, NS, ISTAGE, ZNODE, ERATIO, DXI, TBFN, TEFN, FRH);

  // Past the last stage a staged run goes on as one without filling.
  if (ISTAGE > NS) return;

  const StageTable table{OneBased(TBFN), OneBased(TEFN), OneBased(FRH)};
  const std::int32_t K = ISTAGE;
  const double DTS = table.limit(K, DTMAX);

  const double start = TIME - DT;
  if (table.has_ended(K, DTMAX, start)) {
    ISTAGE = pass_ended_stages(table, K, NS, DTMAX, start, ISTAGEFLAG);
    return;
  }

  if (DT > DTS && DTS != 0.0) {
    TIME = TIME - DT + DTS;
    DT = DTS;
  }

  const double f = table.FRH(K);
  if (f <= 0.0) {
    ISTAGE = pause(table, K, ISTAGEFLAG, DT, TIME);
    return;
  }

  if (DTS == 0.0) {
    // A layer placed at once, whatever its size. The stage after it is not
    // examined in this call: a pause has nothing to add, and a stage with a
    // positive FRH starts with the next step.
    ISTAGE = K + 1;
    place_layer(f, N, ZNODE, ERATIO, DXI, E0, ZBOT, HREF, scratch);
    return;
  }

  std::int32_t next = K;
  const double S = filling_rise(table, next, f, ISTAGEFLAG, DT, TIME, DTLAST, HREF, K0);
  ISTAGE = next;
  if (S / ZNODE[static_cast<std::size_t>(N) - 1] > kNegligibleRise) {
    place_layer(S, N, ZNODE, ERATIO, DXI, E0, ZBOT, HREF, scratch);
  }
}

}  // namespace slurox::solver

#include "solver/nodint.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "solver/solids_mesh.h"

namespace slurox::solver {

namespace {

// Given intervals: height at E0 and solids height; solids coordinate of the
// given points, starting at the first elevation. Returns the height at E0 of
// the column.
double read_given_points(const RemeshWork& w, OneBased<const double> zin,
                         OneBased<const double> ein, std::int32_t ND, double one_e0) {
  w.sold(1) = zin(1);
  double W = 0.0;
  for (std::int32_t j = 1; j <= ND - 1; ++j) {
    const double height = ((zin(j + 1) - zin(j)) / (0.5 * (ein(j + 1) + ein(j)) + 1.0)) * one_e0;
    w.ws(j) = height / one_e0;
    W = W + height;
    w.sold(j + 1) = w.sold(j) + w.ws(j);
  }
  return W;
}

// Void ratios interpolated linearly in the solids coordinate within the
// given interval j - 1..j holding the node; the end nodes take the end
// points' values.
void interpolate_void_ratios(const RemeshWork& w, OneBased<const double> ein, std::int32_t N,
                             std::int32_t ND) {
  w.enew(1) = ein(1);
  w.enew(N) = ein(ND);
  IntervalSearch interval(w.sold.span(), ND);
  for (std::int32_t i = 2; i <= N - 1; ++i) {
    const std::int32_t j = interval.upper(w.snew(i));
    w.enew(i) = linear_in_solids(w.snew(i), w.sold(j - 1), w.ws(j - 1), ein(j - 1), ein(j));
  }
}

// Height at E0 from the bottom, through the top given interval: the sum
// over the given intervals below it is formed on its own, from the lowest up.
void heights_at_E0(const RemeshWork& w, std::int32_t N, std::int32_t ND, double W,
                   double one_e0) {
  double below_top_interval = 0.0;
  for (std::int32_t m = 1; m <= ND - 2; ++m) {
    below_top_interval = below_top_interval + one_e0 * w.ws(m);
  }
  w.xi(1) = 0.0;
  w.xi(N) = W;
  for (std::int32_t i = 2; i <= N - 1; ++i) {
    w.xi(i) = (w.snew(i) - w.sold(ND - 1)) * one_e0 + below_top_interval;
  }
}

// Each element's height at E0 and its height at its mean void ratio.
void element_heights(const RemeshWork& w, std::int32_t N, double one_e0) {
  for (std::int32_t i = 1; i <= N - 1; ++i) {
    w.dxi(i) = w.xi(i + 1) - w.xi(i);
    w.h(i) = (w.dxi(i) / one_e0) * (0.5 * (w.enew(i) + w.enew(i + 1)) + 1.0);
  }
}

// The element heights at E0 into DXI; returns their sum, the column's H0.
double write_thicknesses(std::span<double> DXI, const RemeshWork& w, std::int32_t N) {
  const OneBased DXI_out(DXI);
  double H0 = 0.0;
  for (std::int32_t i = 1; i <= N - 1; ++i) {
    DXI_out(i) = w.dxi(i);
    H0 = H0 + DXI_out(i);
  }
  return H0;
}

}  // namespace

InterpolatedColumn nodint(double E0, std::span<double> ERATIO, std::span<double> DXI,
                          std::int32_t NNODE, std::span<double> ZNODE, std::int32_t ND,
                          NodintScratch& scratch) {
  if (ND < 2 || ND > kNodeCapacity || NNODE > kNodeCapacity) {
    throw std::invalid_argument("nodint: counts outside 2..capacity");
  }
  const std::int32_t N = std::max<std::int32_t>(NNODE, 0);
  const auto needed = static_cast<std::size_t>(std::max(N, ND));
  if (ZNODE.size() < needed || ERATIO.size() < needed ||
      DXI.size() < static_cast<std::size_t>(std::max(N - 1, 0))) {
    throw std::invalid_argument("nodint: arrays shorter than the counts");
  }

  // The given pairs are read through these views until every node value is
  // ready in the work arrays: the results overwrite the same arrays.
  const OneBased zin{std::span<const double>(ZNODE)};
  const OneBased ein{std::span<const double>(ERATIO)};
  const RemeshWork w(scratch);
  const double one_e0 = 1.0 + E0;

  InterpolatedColumn column;
  column.ZBOT = zin(1);
  const double W = read_given_points(w, zin, ein, ND, one_e0);
  if (N < 1) return column;

  // Nodes evenly spaced in the solids coordinate, the last one exactly on the
  // top given point.
  spread_evenly(w.snew, zin(1), w.sold(ND), N);
  interpolate_void_ratios(w, ein, N, ND);
  heights_at_E0(w, N, ND, W, one_e0);
  element_heights(w, N, one_e0);

  // Elevations from the bottom up; the top keeps the given top elevation.
  stack_elevations(w.z, w.h, column.ZBOT, N);
  w.z(N) = zin(ND);

  // Node void ratios consistent with the element heights, the given top void
  // ratio kept at node N.
  consistent_void_ratios(w.e, w.h, w.dxi, E0, N, ein(1), ein(ND));

  // Every given pair has been read: the results may overwrite them now.
  write_nodes(ZNODE, ERATIO, w, E0, N);
  column.H0 = write_thicknesses(DXI, w, N);
  return column;
}

}  // namespace slurox::solver

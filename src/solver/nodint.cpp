#include "solver/nodint.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "solver/solids_mesh.h"

namespace slurox::solver {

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
  const OneBased ws{std::span<double>(scratch.ws)};
  const OneBased sold{std::span<double>(scratch.sold)};
  const OneBased snew{std::span<double>(scratch.snew)};
  const OneBased enew{std::span<double>(scratch.enew)};
  const OneBased xi{std::span<double>(scratch.xi)};
  const OneBased dxi{std::span<double>(scratch.dxi)};
  const OneBased h{std::span<double>(scratch.h)};
  const OneBased z{std::span<double>(scratch.z)};
  const OneBased e{std::span<double>(scratch.e)};
  const double one_e0 = 1.0 + E0;

  InterpolatedColumn column;
  column.ZBOT = zin(1);

  // Given intervals: height at E0 and solids height; solids coordinate of the
  // given points, starting at the first elevation; height at E0 of the column.
  sold(1) = zin(1);
  double W = 0.0;
  for (std::int32_t j = 1; j <= ND - 1; ++j) {
    const double w = ((zin(j + 1) - zin(j)) / (0.5 * (ein(j + 1) + ein(j)) + 1.0)) * one_e0;
    ws(j) = w / one_e0;
    W = W + w;
    sold(j + 1) = sold(j) + ws(j);
  }
  if (N < 1) return column;

  // Nodes evenly spaced in the solids coordinate, the last one exactly on the
  // top given point.
  snew(1) = zin(1);
  if (N >= 2) {
    const double spacing = (sold(ND) - sold(1)) / (N - 1);
    for (std::int32_t i = 2; i <= N - 1; ++i) snew(i) = snew(i - 1) + spacing;
  }
  snew(N) = sold(ND);

  // Void ratios interpolated linearly in the solids coordinate within the
  // given interval j - 1..j holding the node.
  enew(1) = ein(1);
  enew(N) = ein(ND);
  IntervalSearch interval(scratch.sold, ND);
  for (std::int32_t i = 2; i <= N - 1; ++i) {
    const std::int32_t j = interval.upper(snew(i));
    enew(i) = (snew(i) - sold(j - 1)) * ((ein(j) - ein(j - 1)) / ws(j - 1)) + ein(j - 1);
  }

  // Height at E0 from the bottom, through the top given interval: the sum
  // over the given intervals below it is formed on its own, from the lowest up.
  double below_top_interval = 0.0;
  for (std::int32_t m = 1; m <= ND - 2; ++m) {
    below_top_interval = below_top_interval + one_e0 * ws(m);
  }
  xi(1) = 0.0;
  xi(N) = W;
  for (std::int32_t i = 2; i <= N - 1; ++i) {
    xi(i) = (snew(i) - sold(ND - 1)) * one_e0 + below_top_interval;
  }

  for (std::int32_t i = 1; i <= N - 1; ++i) {
    dxi(i) = xi(i + 1) - xi(i);
    h(i) = (dxi(i) / one_e0) * (0.5 * (enew(i) + enew(i + 1)) + 1.0);
  }

  // Elevations from the bottom up; the top keeps the given top elevation.
  z(1) = column.ZBOT;
  for (std::int32_t i = 2; i <= N; ++i) z(i) = z(i - 1) + h(i - 1);
  z(N) = zin(ND);

  // Node void ratios consistent with the element heights, the given top void
  // ratio kept at node N.
  consistent_void_ratios(e, h, dxi, E0, N, ein(1), ein(ND));

  // Every given pair has been read: the results may overwrite them now.
  const OneBased ZNODE_out(ZNODE);
  const OneBased ERATIO_out(ERATIO);
  const OneBased DXI_out(DXI);
  for (std::int32_t i = 1; i <= N; ++i) {
    ZNODE_out(i) = z(i);
    ERATIO_out(i) = e(i) / E0;
  }
  for (std::int32_t i = 1; i <= N - 1; ++i) {
    DXI_out(i) = dxi(i);
    column.H0 = column.H0 + DXI_out(i);
  }
  return column;
}

}  // namespace slurox::solver

#include "solver/nodredis.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "solver/solids_mesh.h"

namespace slurox::solver {

void nodredis(std::int32_t NBASE, std::span<double> ERATIO, std::span<double> ZNODE,
              std::int32_t& NNODE, double E0, double ZBOT, std::span<double> DXI, double H0,
              NodredisScratch& scratch) {
  const std::int32_t N = NNODE;
  if (NBASE < 2 || NBASE > (kNodeCapacity + 9) / 10 || N < 2 || N > kNodeCapacity) {
    throw std::invalid_argument("nodredis: counts outside the node capacity");
  }
  const std::int32_t NE = 10 * NBASE - 10;
  const std::int32_t NN = NE + 1;
  const auto needed = static_cast<std::size_t>(std::max(N, NN));
  if (ZNODE.size() < needed || ERATIO.size() < needed ||
      DXI.size() < static_cast<std::size_t>(NN)) {
    throw std::invalid_argument("nodredis: arrays shorter than the columns");
  }

  // The old column is read through these views until the new one is ready in
  // the work arrays.
  const OneBased z_old{std::span<const double>(ZNODE)};
  const OneBased e_old{std::span<const double>(ERATIO)};
  const OneBased zr{std::span<double>(scratch.zr)};
  const OneBased er{std::span<double>(scratch.er)};
  const OneBased tk{std::span<double>(scratch.tk)};

  const double DZ = (z_old(N) - ZBOT) / NE;
  zr(1) = ZBOT;
  for (std::int32_t k = 2; k <= NE; ++k) zr(k) = zr(k - 1) + DZ;
  zr(NN) = z_old(N);

  // Linear interpolation in elevation within the old element j - 1..j that
  // holds the new node.
  er(1) = e_old(1);
  er(NN) = e_old(N);
  IntervalSearch interval(ZNODE, N);
  for (std::int32_t k = 2; k <= NE; ++k) {
    const std::int32_t j = interval.upper(zr(k));
    er(k) = ((z_old(j) - zr(k)) * e_old(j - 1) + (zr(k) - z_old(j - 1)) * e_old(j)) /
            (z_old(j) - z_old(j - 1));
  }

  // The element height DZ at its height at E0, over H0.
  for (std::int32_t k = 1; k <= NE; ++k) {
    tk(k) = ((DZ * (1.0 + E0)) / (1.0 + (0.5 * (er(k) + er(k + 1))) * E0)) / H0;
  }

  const OneBased z_new(ZNODE);
  const OneBased e_new(ERATIO);
  const OneBased dxi_new(DXI);
  for (std::int32_t k = 1; k <= NN; ++k) {
    z_new(k) = zr(k);
    e_new(k) = er(k);
  }
  for (std::int32_t k = 1; k <= NE; ++k) dxi_new(k) = tk(k);
  dxi_new(NN) = 0.0;
  NNODE = NN;
}

}  // namespace slurox::solver

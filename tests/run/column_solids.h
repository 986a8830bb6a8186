#pragma once
// The solids a column holds, read three ways: from the final column of a run,
// from a listed column of the host arrays (a coarse reading) and from the
// summary line that ends "ts.out".

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "run_fixture.h"

namespace slurox::test {

// Each element's height over 1 + its mean void ratio, summed; the run keeps
// its void ratios divided by E0.
inline double solids_of(const RunResult& r, double E0) {
  double solids = 0.0;
  for (std::int32_t i = 0; i + 1 < r.NNODE; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const double e = E0 * (r.ERATIO[k] + r.ERATIO[k + 1]) / 2.0;
    solids += (r.ZNODE[k + 1] - r.ZNODE[k]) / (1.0 + e);
  }
  return solids;
}

// The same sum over the 51 listed rows (top first) of output column n.
inline double listed_solids(const HostArrays& a, std::size_t n) {
  double solids = 0.0;
  for (std::size_t r = 1; r < 51; ++r) {
    const double dz = a.RELEV[HostArrays::at(n, r)] - a.RELEV[HostArrays::at(n, r + 1)];
    const double e = (a.RVOID[HostArrays::at(n, r)] + a.RVOID[HostArrays::at(n, r + 1)]) / 2.0;
    solids += dz / (1.0 + e);
  }
  return solids;
}

// The solids height the summary at the end of "ts.out" states.
inline double summary_solids(const std::vector<std::string>& ts) {
  const std::string summary = " THE TOTAL HEIGHT OF SOIL SOLID IS ";
  if (ts.empty() || !starts_with(ts.back(), summary)) {
    ADD_FAILURE() << "no summary line at the end of ts.out";
    return 0.0;
  }
  return std::stod(ts.back().substr(summary.size()));
}

}  // namespace slurox::test

// One iteration of a time step (assembly of the interior rows, boundary rows,
// tridiagonal solve) against the cost it cannot go below: one slope power and
// one conductivity power per element. Figures are per node; bench/README.md
// records them.
//
//   slurox_bench [--benchmark_filter=...]
//
// Arguments of each case: the number of nodes, and REFLAG (1: a later
// iteration of a step, EMID as given; 0: the first iteration of a step, which
// first copies ERATIO into EMID over the whole node capacity).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/one_based.h"
#include "material/real_power.h"
#include "material/soil_constants.h"
#include "solver/bouncon.h"
#include "solver/boundary_conditions.h"
#include "solver/matcoe.h"
#include "solver/tridag.h"

namespace {

namespace mat = slurox::material;
namespace solver = slurox::solver;
using slurox::kNodeCapacity;

// A consolidating column: impervious base, zero surcharge at the top (the
// typical run), void ratios falling from the surface to the base.
struct Column {
  using Array = std::vector<double>;
  mat::SoilConstants soil;
  mat::CrustConstants crust;  // all zero: no crack, never read
  solver::BoundaryConditions bc{.top_code = 3, .bottom_code = 1};
  solver::ColumnState state;
  Array ERATIO = Array(kNodeCapacity), EMID = Array(kNodeCapacity),
        EOLD = Array(kNodeCapacity), DXI = Array(kNodeCapacity),
        ZNODE = Array(kNodeCapacity), zeros = Array(kNodeCapacity, 0.0);
  Array ACOEF = Array(kNodeCapacity), BCOEF = Array(kNodeCapacity),
        CCOEF = Array(kNodeCapacity), RCOEF = Array(kNodeCapacity),
        XSOL = Array(kNodeCapacity);
  solver::TridagScratch scratch;
  double EBOTBC = 0.0, ETOPBC = 0.0;

  Column(std::int32_t N, double B1, double D) {
    soil.A1 = 5.0;
    soil.B1 = B1;
    soil.Z1 = 0.1;
    soil.C = 1e-8;
    soil.D = D;
    soil.GS = 2.65;
    soil.GW = 9.81;
    soil.E0 = soil.A1 * mat::real_power(soil.Z1, soil.B1);
    soil.K0 = soil.C * mat::real_power(soil.E0, soil.D);
    for (std::int32_t i = 0; i < N; ++i) {
      const double height = static_cast<double>(i) / (N - 1);
      ERATIO[i] = EMID[i] = 0.55 + 0.4 * height;
      EOLD[i] = ERATIO[i] + 0.01;
      DXI[i] = 1.0 / (N - 1);
      ZNODE[i] = 10.0 * height;
    }
    state.NNODE = N;
    state.ICRACK = N + 1;
    state.DT = 1e-3;
    state.HREF = 10.0;
    state.HMAX = 10.0;
    state.ERATIO = ERATIO;
    state.EOLD = EOLD;
    state.DXI = DXI;
    state.DXIC = DXI;
    state.ZNODE = ZNODE;
    state.ECRUST = zeros;
    state.SIGT = zeros;
    state.SIGEFF = zeros;
  }

  void iterate(std::int32_t REFLAG) {
    const solver::CoefficientRows rows{ACOEF, BCOEF, CCOEF, RCOEF};
    solver::matcoe(state, EMID, REFLAG, soil, crust, bc, rows);
    solver::bouncon(bc, state, EMID, soil, crust, rows, EBOTBC, ETOPBC);
    solver::tridag(ACOEF, BCOEF, CCOEF, RCOEF, XSOL, state.NNODE, bc.top_code, bc.bottom_code,
                   scratch);
  }
};

void per_node(benchmark::State& state, std::int32_t N) {
  state.counters["per_node"] = benchmark::Counter(
      N, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Iteration(benchmark::State& state, double B1, double D) {
  const auto N = static_cast<std::int32_t>(state.range(0));
  const auto REFLAG = static_cast<std::int32_t>(state.range(1));
  Column column(N, B1, D);
  for (auto _ : state) {
    column.iterate(REFLAG);
    benchmark::DoNotOptimize(column.XSOL.data());
    benchmark::ClobberMemory();
  }
  per_node(state, N);
}

// The solve alone, on the system of one iteration.
void SolveOnly(benchmark::State& state) {
  const auto N = static_cast<std::int32_t>(state.range(0));
  Column column(N, -0.2, 4.0);
  column.iterate(1);
  const std::vector<double> A = column.ACOEF, B = column.BCOEF, C = column.CCOEF,
                            R = column.RCOEF;
  for (auto _ : state) {
    solver::tridag(A, B, C, R, column.XSOL, N, column.bc.top_code, column.bc.bottom_code,
                   column.scratch);
    benchmark::DoNotOptimize(column.XSOL.data());
    benchmark::ClobberMemory();
  }
  per_node(state, N);
}

// The floor: per element, its mid-element void ratio, the slope power of
// e = A1 (sigma' + Z1)^B1 and the conductivity power eps^D, both kept.
void PowersOnly(benchmark::State& state, double B1, double D) {
  const auto N = static_cast<std::int32_t>(state.range(0));
  Column column(N, B1, D);
  const double E0 = column.soil.E0, A1 = column.soil.A1;
  const double slope_exponent = 1.0 / B1 - 1.0;
  std::vector<double> slope(kNodeCapacity), conductivity(kNodeCapacity);
  for (auto _ : state) {
    for (std::int32_t e = 0; e + 1 < N; ++e) {
      const double eps = (column.EMID[e] + column.EMID[e + 1]) * 0.5;
      slope[e] = mat::real_power(eps * E0 / A1, slope_exponent);
      conductivity[e] = mat::real_power(eps, D);
    }
    benchmark::DoNotOptimize(slope.data());
    benchmark::DoNotOptimize(conductivity.data());
    benchmark::ClobberMemory();
  }
  per_node(state, N);
}

}  // namespace

BENCHMARK_CAPTURE(Iteration, non_integral, -0.18, 4.3)
    ->ArgNames({"N", "REFLAG"})
    ->ArgsProduct({{501, 20000}, {1, 0}});
BENCHMARK_CAPTURE(PowersOnly, non_integral, -0.18, 4.3)->ArgName("N")->Arg(501)->Arg(20000);
BENCHMARK_CAPTURE(Iteration, integral, -0.2, 4.0)
    ->ArgNames({"N", "REFLAG"})
    ->ArgsProduct({{501, 20000}, {1, 0}});
BENCHMARK_CAPTURE(PowersOnly, integral, -0.2, 4.0)->ArgName("N")->Arg(501)->Arg(20000);
BENCHMARK(SolveOnly)->ArgName("N")->Arg(501)->Arg(20000);

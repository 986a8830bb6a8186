// The benchmark of a 10 m layer of e-log laws drained at both faces: in
// equilibrium under 40 kPa, loaded to 440 kPa at the start, normally
// consolidated and overconsolidated at 200.52773 kPa (Cc 1.0, Cr 0.1, e 2.70
// at 40 kPa, Ck 1.3, k 2.0e-8 m/s = 1.728e-3 m/day at e 4.30; m, kPa, day),
// of solids of GS 1.0 and 2.78. Prints the settlement against time of the
// adaptive scheme and its final settlement against the closed form: the
// difference of the layer's heights at rest under the two loads, each the
// quadrature of the laws (material/deposit_start.h) (bench/README.md).

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "adaptive/scheme.h"
#include "material/deposit_start.h"
#include "slurox/case.hpp"

namespace {

using namespace slurox;

constexpr double kPreconsolidation = 200.52773;

MaterialLaws marine(double GS, bool overconsolidated) {
  MaterialLaws m;
  m.GS = GS;
  m.compressibility.law = CompressibilityLaw::Kind::Log;
  m.compressibility.Cc = 1.0;
  m.compressibility.Cr = 0.1;
  m.compressibility.e_ref = 2.70;
  m.compressibility.stress_ref = 40.0;
  m.permeability.law = PermeabilityLaw::Kind::Log;
  m.permeability.Ck = 1.3;
  m.permeability.k_ref = 1.728e-3;
  m.permeability.e_ref = 4.30;
  if (overconsolidated) m.preconsolidation = kPreconsolidation;
  return m;
}

Case layer(double GS, bool overconsolidated, double surcharge) {
  Case c;
  c.water_unit_weight = 9.81;
  c.materials["marine"] = marine(GS, overconsolidated);
  c.deposit = {{"marine", 10.0, DepositLayer::Initial::Equilibrium, std::nullopt}};
  c.boundaries.top = TopBoundary::Surcharge;
  c.boundaries.surcharge = surcharge;
  c.boundaries.bottom = BottomBoundary::Pervious;
  c.times.max_step = 30.0;
  c.numerics.scheme = Scheme::Adaptive;
  c.numerics.elements = 400;
  c.numerics.rtol = 1e-8;
  c.numerics.atol = 1e-12;
  return c;
}

// The settlement of the layer at rest under 440 from its rest under 40.
double closed_form_settlement(double GS, bool overconsolidated) {
  const Case c = layer(GS, overconsolidated, 40.0);
  const auto starts = material::deposit_start(c);
  const auto rest = material::deposit_at_rest(c, starts, 440.0);
  return 10.0 - rest[0].height;
}

}  // namespace

int main() {
  const std::vector<double> years = {0.1, 0.25, 0.5, 1.0, 2.0, 3.0, 5.0, 10.0, 20.0, 50.0, 100.0};
  std::printf("A 10 m layer of e-log laws, drained at both faces, 40 -> 440 kPa\n\n");
  std::printf("| GS | case | closed-form final settlement (m) | run's final settlement (m) | "
              "difference |\n|---|---|---|---|---|\n");
  std::vector<std::vector<double>> curves;
  for (const double GS : {1.0, 2.78}) {
    for (const bool oc : {false, true}) {
      const double expected = closed_form_settlement(GS, oc);
      const char* name = oc ? "overconsolidated" : "normally consolidated";
      // At rest under 40 at the start, the 440 laid on at once.
      Case c = layer(GS, oc, 40.0);
      c.loads = {{Load::Kind::Step, 0.0, 0.0, 440.0}};
      for (double y : years) c.times.output.push_back(365.25 * y);
      c.times.output.push_back(365.25 * 1000.0);
      adaptive::Options options;
      options.estimate_error = false;
      options.steady_state_end = false;
      const adaptive::Solution s = adaptive::solve(c, options);
      if (!s.succeeded()) {
        std::printf("| %.2f | %s | %.6f | run failed: %s | |\n", GS, name, expected,
                    s.message.c_str());
        return 1;
      }
      const double start = s.outputs.front().height;
      const double settled = start - s.summary.final_height;
      std::printf("| %.2f | %s | %.6f | %.6f | %.2e |\n", GS, name, expected, settled,
                  (settled - expected) / expected);
      std::vector<double> curve;
      for (std::size_t k = 1; k <= years.size(); ++k) curve.push_back(start - s.outputs[k].height);
      curves.push_back(curve);
    }
  }
  std::printf("\nSettlement (m) against time\n\n| years | GS 1.0, normally consolidated | "
              "GS 1.0, overconsolidated | GS 2.78, normally consolidated | GS 2.78, "
              "overconsolidated |\n|---|---|---|---|---|\n");
  for (std::size_t k = 0; k < years.size(); ++k) {
    std::printf("| %g | %.4f | %.4f | %.4f | %.4f |\n", years[k], curves[0][k], curves[1][k],
                curves[2][k], curves[3][k]);
  }
  return 0;
}

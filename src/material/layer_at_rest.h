#pragma once
// A layer of soil at rest, no water flowing through it: its effective stress
// grows downward by the buoyant weight w = (GS - 1) GW of each unit of
// solids, so the solids between the stresses s_top and s_bottom are
// (s_bottom - s_top)/w and their height is
//
//     H = integral from s_top to s_bottom of (1 + e(s)) ds / w.
//
// The integral is by Gauss-Legendre quadrature, eight points on each of
// kPanels panels even in log(s + a), a = 0 when s_top > 0 and a millionth of
// s_bottom when the top is free of stress: the panels crowd where e(s)
// changes fastest, near the top, for the logarithmic laws as for the power
// law (whose e is smooth down to zero stress). A kink of the law (a table's
// point, the largest stress of a log law) costs only that panel's order.

#include <array>
#include <cmath>
#include <cstddef>

namespace slurox::material {

inline constexpr std::size_t kRestPanels = 400;

// e_of(s): the void ratio at the stress s.
// `panels`: fewer suffice for the narrow range of a cell.
template <typename VoidRatio>
double height_at_rest(const VoidRatio& e_of, double top, double bottom, double buoyant_weight,
                      std::size_t panels = kRestPanels) {
  if (!(bottom > top)) return 0.0;
  static constexpr std::array<double, 4> kNodes = {0.1834346424956498, 0.5255324099163290,
                                                   0.7966664774136267, 0.9602898564975363};
  static constexpr std::array<double, 4> kWeights = {0.3626837833783620, 0.3137066458778873,
                                                     0.2223810344533745, 0.1012285362903763};
  const double shift = top > 0.0 ? 0.0 : 1e-6 * bottom;
  const double x0 = std::log(top + shift);
  const double width = (std::log(bottom + shift) - x0) / static_cast<double>(panels);
  double sum = 0.0;
  for (std::size_t p = 0; p < panels; ++p) {
    const double middle = x0 + (static_cast<double>(p) + 0.5) * width;
    for (std::size_t k = 0; k < kNodes.size(); ++k) {
      for (const double side : {-1.0, 1.0}) {
        const double x = middle + side * 0.5 * width * kNodes[k];
        const double growth = std::exp(x);  // ds/dx
        sum += kWeights[k] * (1.0 + e_of(growth - shift)) * growth;
      }
    }
  }
  return sum * 0.5 * width / buoyant_weight;
}

// The stress at the bottom of a layer at rest of height H under the stress
// `top`: the root of height_at_rest(s) = H, by bisection. As e > 0 the
// solids are at most H, so the stress at most top + w H; NaN when the law
// gives no positive void ratio at the bottom (its void ratio would reach zero
// within the layer).
template <typename VoidRatio>
double bottom_stress_at_rest(const VoidRatio& e_of, double top, double height,
                             double buoyant_weight) {
  double low = top;
  double high = top + buoyant_weight * height;
  for (int i = 0; i < 200 && high - low > 1e-15 * high; ++i) {
    const double middle = 0.5 * (low + high);
    if (!(e_of(middle) > 0.0) || height_at_rest(e_of, top, middle, buoyant_weight) > height) {
      high = middle;
    } else {
      low = middle;
    }
  }
  const double bottom = 0.5 * (low + high);
  return e_of(bottom) > 0.0 ? bottom : NAN;
}

}  // namespace slurox::material

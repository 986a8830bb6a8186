#pragma once
// A law's value at a void ratio together with its slope there, formed from
// one evaluation of the law: the slope of each law is a multiple of its
// value (a power's, an exponential's), so the power the value takes serves
// the slope too, with the same digits as the two asked for apart.

namespace slurox::material {

struct StressAndSlope {
  double stress = 0.0;  // s'(e)
  double slope = 0.0;   // ds'/de
};

struct ConductivityAndSlope {
  double conductivity = 0.0;  // k(e)
  double slope = 0.0;         // dk/de
};

}  // namespace slurox::material

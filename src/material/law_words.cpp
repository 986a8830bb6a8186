/*
 * Writes a law as one line of text: its formula, then its constants, each number formatted by the
 * caller's function. Both public functions return from inside the switch for a formula law; a
 * table breaks out of it and is written as two lists of points.
 */
#include "material/law_words.h"

#include <cstddef>
#include <string>
#include <vector>

namespace slurox::material {
namespace {

std::string list(const std::vector<double>& xs, NumberWords number) {
  std::string text;
  // The first entry gets no separator: two values read [1, 2], an empty vector [].
  for (std::size_t i = 0; i < xs.size(); ++i) text += (i ? ", " : "") + number(xs[i]);
  return "[" + text + "]";
}

}  // namespace

std::string compressibility_words(const CompressibilityLaw& law, NumberWords number) {
  switch (law.law) {
    case CompressibilityLaw::Kind::Power:
      // An e0 that is present wins over Z, as in Compressibility::make, so the text names the
      // constant the law is built from.
      return "e = A (s + Z)^B, A = " + number(law.A) + ", B = " + number(law.B) +
             (law.e0 ? ", Z from e0 = " + number(*law.e0) : ", Z = " + number(law.Z));
    case CompressibilityLaw::Kind::Log:
      return "e = e_ref - Cc log10(s / stress_ref), Cc = " + number(law.Cc) +
             ", e_ref = " + number(law.e_ref) + ", stress_ref = " + number(law.stress_ref) +
             "; Cr = " + number(law.Cr) + " below the largest stress carried";
    case CompressibilityLaw::Kind::Table: break;
  }
  return "e piecewise linear in log10 s at s = " + list(law.stress, number) + ", e = " +
         list(law.void_ratio, number) + " (the end segments go on beyond)";
}

std::string permeability_words(const PermeabilityLaw& law, NumberWords number) {
  switch (law.law) {
    case PermeabilityLaw::Kind::Power:
      return "k = C e^D, C = " + number(law.C) + ", D = " + number(law.D);
    case PermeabilityLaw::Kind::Carrier:
      return "k = C e^D / (1 + e), C = " + number(law.C) + ", D = " + number(law.D);
    case PermeabilityLaw::Kind::Log:
      return "e - e_ref = Ck log10(k / k_ref), Ck = " + number(law.Ck) + ", k_ref = " +
             number(law.k_ref) + ", e_ref = " + number(law.e_ref);
    case PermeabilityLaw::Kind::Table: break;
  }
  // Lists k itself, not its logarithm, though the interpolation is in log10 k.
  return "log10 k piecewise linear in e at e = " + list(law.void_ratio, number) + ", k = " +
         list(law.conductivity, number) + " (the end segments go on beyond)";
}

}  // namespace slurox::material

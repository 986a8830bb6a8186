#pragma once
// The laws of a named material as one value each, whichever family they are
// of: what a column model asks of a cell's soil, e(s), s(e), ds/de, k(e) and
// dk/de, in one call whatever the law, and each value with its slope from one
// evaluation. Only the log law remembers: its void ratio depends on the
// largest stress the soil has carried, which the others ignore.

#include <cmath>
#include <limits>
#include <type_traits>
#include <variant>

#include "material/log_laws.h"
#include "material/power_laws.h"
#include "material/table_laws.h"
#include "slurox/case.hpp"

namespace slurox::material {

class Compressibility {
 public:
  explicit Compressibility(const CompressibilityLaw& law) : law_(make(law)) {}

  // Whether the void ratio depends on the largest stress carried.
  bool remembers() const { return std::holds_alternative<LogCompressibility>(law_); }

  double void_ratio(double stress, double largest) const {
    return std::visit(
        [&](const auto& law) {
          if constexpr (std::is_same_v<std::decay_t<decltype(law)>, LogCompressibility>) {
            return law.void_ratio(stress, largest);
          } else {
            return law.void_ratio(stress);
          }
        },
        law_);
  }
  double stress(double e, double largest) const {
    return std::visit(
        [&](const auto& law) {
          if constexpr (std::is_same_v<std::decay_t<decltype(law)>, LogCompressibility>) {
            return law.stress(e, largest);
          } else {
            return law.stress(e);
          }
        },
        law_);
  }
  double stress_slope(double e, double largest) const {
    return std::visit(
        [&](const auto& law) {
          if constexpr (std::is_same_v<std::decay_t<decltype(law)>, LogCompressibility>) {
            return law.stress_slope(e, largest);
          } else {
            return law.stress_slope(e);
          }
        },
        law_);
  }
  // s'(e) and ds'/de from one evaluation of the law.
  StressAndSlope stress_and_slope(double e, double largest) const {
    return std::visit(
        [&](const auto& law) {
          if constexpr (std::is_same_v<std::decay_t<decltype(law)>, LogCompressibility>) {
            return law.stress_and_slope(e, largest);
          } else {
            return law.stress_and_slope(e);
          }
        },
        law_);
  }
  // The void ratio at zero stress: a power law's E0; the log and table laws
  // have none (infinite).
  double zero_stress_void_ratio() const {
    if (const auto* power = std::get_if<PowerCompressibility>(&law_)) {
      return power->zero_stress_void_ratio();
    }
    return std::numeric_limits<double>::infinity();
  }

 private:
  using Law = std::variant<PowerCompressibility, LogCompressibility, TableCompressibility>;
  static Law make(const CompressibilityLaw& law) {
    switch (law.law) {
      case CompressibilityLaw::Kind::Power:
        if (law.e0) return PowerCompressibility::from_zero_stress_void_ratio(law.A, law.B, *law.e0);
        return PowerCompressibility(law.A, law.B, law.Z);
      case CompressibilityLaw::Kind::Log:
        return LogCompressibility(law.Cc, law.Cr, law.e_ref, law.stress_ref);
      case CompressibilityLaw::Kind::Table: break;
    }
    return TableCompressibility(law.stress, law.void_ratio);
  }
  Law law_;
};

class Permeability {
 public:
  explicit Permeability(const PermeabilityLaw& law) : law_(make(law)) {}

  double conductivity(double e) const {
    return std::visit([e](const auto& law) { return law.conductivity(e); }, law_);
  }
  double conductivity_slope(double e) const {
    return std::visit([e](const auto& law) { return law.conductivity_slope(e); }, law_);
  }
  // k(e) and dk/de from one evaluation of the law.
  ConductivityAndSlope conductivity_and_slope(double e) const {
    return std::visit([e](const auto& law) { return law.conductivity_and_slope(e); }, law_);
  }

 private:
  using Law = std::variant<PowerPermeability, CarrierPermeability, LogPermeability,
                           TablePermeability>;
  static Law make(const PermeabilityLaw& law) {
    switch (law.law) {
      case PermeabilityLaw::Kind::Power: return PowerPermeability(law.C, law.D);
      case PermeabilityLaw::Kind::Carrier: return CarrierPermeability(law.C, law.D);
      case PermeabilityLaw::Kind::Log: return LogPermeability(law.Ck, law.k_ref, law.e_ref);
      case PermeabilityLaw::Kind::Table: break;
    }
    return TablePermeability(law.void_ratio, law.conductivity);
  }
  Law law_;
};

}  // namespace slurox::material

#include "dispatch/case_echo.h"

#include <cstdint>
#include <ostream>
#include <vector>

#include "base/path_codes.h"
#include "model/given_height.h"
#include "output/echo_records.h"
#include "output/record_writer.h"
#include "slurox/capacities.h"

namespace slurox::case_file {
namespace {

using namespace output::echo;
using output::write_record;

constexpr std::int32_t kYes = 1;
constexpr std::int32_t kNo = 2;

std::int32_t count_of(std::size_t n) { return static_cast<std::int32_t>(n); }

// The code the run goes on with: a code above 2 is replaced by its answer.
std::int32_t desiccation_in_run(const Paths& p) {
  const auto given = static_cast<std::int32_t>(p.desiccation);
  if (given <= kNo || !p.answers) return given;
  return static_cast<std::int32_t>(p.answers->desiccation);
}

void write_desiccation(std::ostream& input, const Paths& p) {
  write_record(input, kDesiccationRecord, {static_cast<std::int32_t>(p.desiccation)});
  if (without_desiccation(desiccation_in_run(p))) return;
  const Crust k = p.crust.value_or(Crust{});
  write_record(input, kShrinkageRecord, {k.A2, k.B2});
  write_record(input, kCrackingRecord, {k.a, k.b, k.c, k.d});
  write_record(input, kEtaRecord, {k.ETA});
  write_record(input, kCvRecord, {k.CV});
}

// A rate stage places its rate from begin to end, a pause nothing (0), a
// layer its height at once (begin = end).
void write_stages(std::ostream& input, const std::vector<FillingStage>& filling) {
  const std::int32_t code = filling.empty() ? kNo : kYes;
  write_record(input, kStagedRecord, {code});
  if (!places_stages(code)) return;
  write_record(input, kNsRecord, {count_of(filling.size())});
  for (const FillingStage& stage : filling) {
    switch (stage.kind) {
      case FillingStage::Kind::Rate:
        write_record(input, kStageRecord, {stage.begin, stage.end, stage.rate});
        break;
      case FillingStage::Kind::Pause:
        write_record(input, kStageRecord, {stage.begin, stage.end, 0.0});
        break;
      case FillingStage::Kind::Layer:
        write_record(input, kStageRecord, {stage.begin, stage.begin, stage.height});
        break;
      case FillingStage::Kind::DryMass:
        // A pond's stages reach the echo as the rate stages the run places
        // (pond::as_rate_stages), never as they are given.
        break;
    }
  }
}

// The value record of a boundary is the sum of the values it can carry, each
// 0 but the one the boundary reads, summed in the legacy echo's order.
void write_boundaries(std::ostream& input, const Boundaries& b) {
  const bool evaporating = b.top == TopBoundary::Evaporation;
  const double VT = evaporating ? b.evaporation_rate : 0.0;
  const double LT = evaporating ? 0.0 : b.surcharge;
  const double HT = 0.0;
  write_record(input, kTopCodeRecord, {static_cast<std::int32_t>(b.top)});
  write_record(input, kTopValueRecord, {VT + HT + LT});

  write_record(input, kBottomCodeRecord, {static_cast<std::int32_t>(b.bottom)});
  if (b.bottom == BottomBoundary::Impervious || b.bottom == BottomBoundary::Pervious) return;
  const double VB = b.bottom == BottomBoundary::Velocity ? b.bottom_velocity : 0.0;
  const double HB = b.bottom == BottomBoundary::PressureHead ? b.bottom_head : 0.0;
  const double WADD = 0.0;
  write_record(input, kBottomValueRecord, {VB + HB + WADD});
}

void write_times(std::ostream& input, const Case& c) {
  write_record(input, kMeRecord, {c.layer.ME});
  write_record(input, kStartRecord, {c.times.start});
  const std::vector<double> times = output_times(c.times);
  write_record(input, kNoRecord, {count_of(times.size())});
  for (double t : times) write_record(input, kOptRecord, {t});
  write_record(input, kMaxdtRecord, {c.times.max_step});
}

// A new column names the listed rows of the base grid; a continued one the
// points of its profile.
void write_column(std::ostream& input, const Case& c) {
  write_record(input, kContinueRecord, {c.continued() ? kYes : kNo});
  if (c.continued()) {
    write_record(input, kNdRecord, {count_of(c.profile.size())});
  } else {
    write_record(input, kNodesRecord, {static_cast<std::int32_t>(kResultRows)});
  }
}

}  // namespace

void write_case_echo(std::ostream& input, const Case& c) {
  const Material& m = c.material;
  write_record(input, kConstantsRecord, {m.A1, m.B1, m.C, m.D, m.Z1});
  write_desiccation(input, c.paths);
  write_record(input, kGsRecord, {m.GS});
  write_record(input, kGwRecord, {m.GW});
  write_record(input, kH0Record, {given_height(c)});
  write_stages(input, c.filling);
  write_boundaries(input, c.boundaries);
  write_times(input, c);
  write_column(input, c);
}

RewrittenCodes rewritten_codes(const Case& c) {
  RewrittenCodes codes;
  // A head of water at the top is a surcharge, and a base with a given
  // velocity a flow base, as the legacy entry reads its codes.
  codes.top_code = c.boundaries.top == TopBoundary::Surcharge
                       ? 3
                       : static_cast<std::int32_t>(c.boundaries.top);
  codes.bottom_code = c.boundaries.bottom == BottomBoundary::Velocity
                          ? static_cast<std::int32_t>(BottomBoundary::Impervious)
                          : static_cast<std::int32_t>(c.boundaries.bottom);
  codes.desiccation_code = desiccation_in_run(c.paths);
  return codes;
}

}  // namespace slurox::case_file

#include "dispatch/case_inputs.h"

#include <cstddef>
#include <cstdint>

#include "model/given_height.h"
#include "model/number_text.h"
#include "pond/pond_filling.h"

namespace slurox::case_file {
namespace {

constexpr std::int32_t kYes = 1;
constexpr std::int32_t kNo = 2;

void set_material(const Material& m, RunInputs& in) {
  in.A1 = m.A1;
  in.B1 = m.B1;
  in.Z1 = m.Z1;
  in.C = m.C;
  in.D = m.D;
  in.GS = m.GS;
  in.GW = m.GW;
}

// Each boundary value goes to the run only with the boundary that reads it.
void set_boundaries(const Boundaries& b, RunInputs& in) {
  in.top_code = static_cast<std::int32_t>(b.top);
  in.bottom_code = static_cast<std::int32_t>(b.bottom);
  in.LT = b.top == TopBoundary::Surcharge ? b.surcharge : 0.0;
  in.VT = b.top == TopBoundary::Evaporation ? b.evaporation_rate : 0.0;
  in.HB = b.bottom == BottomBoundary::PressureHead ? b.bottom_head : 0.0;
  in.VB = b.bottom == BottomBoundary::Velocity ? b.bottom_velocity : 0.0;
}

void set_times(const Times& t, RunInputs& in) {
  in.starting_time = t.start;
  in.MAXDT = t.max_step;
  in.max_steps = t.max_steps;
  // The legacy scheme's table holds 50 times: check_case refuses a case on
  // it with more, and the adaptive scheme reads the case's own.
  const std::vector<double> times = output_times(t);
  const std::size_t count = times.size() < in.OPT.size() ? times.size() : in.OPT.size();
  in.NO = static_cast<std::int32_t>(count);
  for (std::size_t i = 0; i < count; ++i) in.OPT[i] = times[i];
}

// A rate stage places FRH per unit time from TBF to TEF; a pause places
// nothing (FRH 0); a layer of height FRH is placed at TBF = TEF.
void set_stages(const std::vector<FillingStage>& filling, RunInputs& in) {
  in.staged_filling_code = filling.empty() ? kNo : kYes;
  const std::size_t count = filling.size() < in.TBF.size() ? filling.size() : in.TBF.size();
  in.NS = static_cast<std::int32_t>(count);
  for (std::size_t s = 0; s < count; ++s) {
    const FillingStage& stage = filling[s];
    switch (stage.kind) {
      case FillingStage::Kind::Rate:
        in.TBF[s] = stage.begin;
        in.TEF[s] = stage.end;
        in.FRH[s] = stage.rate;
        break;
      case FillingStage::Kind::Pause:
        in.TBF[s] = stage.begin;
        in.TEF[s] = stage.end;
        in.FRH[s] = 0.0;
        break;
      case FillingStage::Kind::Layer:
        in.TBF[s] = stage.begin;
        in.TEF[s] = stage.begin;
        in.FRH[s] = stage.height;
        break;
      case FillingStage::Kind::DryMass:
        // Not met once a pond's stages are its rate stages: a span that
        // places nothing the legacy tables could hold.
        in.TBF[s] = stage.begin;
        in.TEF[s] = stage.end;
        in.FRH[s] = 0.0;
        break;
    }
  }
}

void set_paths(const Paths& p, CaseInputs& run) {
  RunInputs& in = run.inputs;
  in.desiccation_code = static_cast<std::int32_t>(p.desiccation);
  if (in.desiccation_code > kNo && p.answers) {
    // Each number exact, as the console reader reads it back.
    run.console_answers = number_text(p.answers->rate_tolerance) + "\n" +
                          number_text(p.answers->iteration_tolerance) + "\n" +
                          std::to_string(static_cast<std::int32_t>(p.answers->desiccation)) + "\n";
  }
  if (p.crust) {
    const Crust& k = *p.crust;
    in.A2 = k.A2;
    in.B2 = k.B2;
    in.a = k.a;
    in.b = k.b;
    in.c = k.c;
    in.d = k.d;
    in.ETA = k.ETA;
    in.CV = k.CV;
  }
}

void set_column(const Case& c, CaseInputs& run) {
  RunInputs& in = run.inputs;
  in.H0 = given_height(c);
  if (!c.continued()) {
    in.continue_code = 2;
    in.ND = 0;
    return;
  }
  for (const ProfilePoint& point : c.profile) {
    run.elevation.push_back(point.elevation);
    run.void_ratio.push_back(point.void_ratio);
  }
  in.continue_code = 1;
  in.ND = static_cast<std::int32_t>(run.elevation.size());
  in.given_ZNODE = run.elevation;
  in.given_ERATIO = run.void_ratio;
}

}  // namespace

CaseInputs inputs_of(const Case& c) {
  CaseInputs run;
  set_material(c.material, run.inputs);
  run.inputs.ME = c.layer.ME;
  set_boundaries(c.boundaries, run.inputs);
  set_times(c.times, run.inputs);
  // A pond's stages by the dry tonne as the rate stages the run places.
  set_stages(c.pond ? pond::as_rate_stages(c).filling : c.filling, run.inputs);
  set_paths(c.paths, run);
  set_column(c, run);
  run.inputs.legacy_rules = false;
  return run;
}

}  // namespace slurox::case_file

#include "run/dialogue.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "base/boundary_codes.h"
#include "base/one_based.h"
#include "output/echo_records.h"
#include "output/free_reader.h"
#include "output/record_writer.h"
#include "base/run_stop.h"

// Input refused here, each right after the echo record that shows the value
// (status RefusedInput, console line in parentheses):
//   A1, Z1 or C not positive and finite, B1 not negative and finite
//     ("INVALID A1 (MUST BE POSITIVE AND FINITE), A1 =" and so on);
//   a desiccation code below 1, or one the console gives that is not 1 or 2;
//   a desiccation code above 2 whose console reads find no number
//     ("NO VALID VALUE OF ERROR WAS READ FROM THE CONSOLE." and so on);
//   GS not finite (GS = 1 has no buoyant weight, and a value below it a
//     steady state that is not a number, which stops the run at set-up);
//   GW not positive and finite;
//   a new column whose H0 is not positive and finite (a staged run with
//     stages may start from H0 = 0: the first stage gives its height);
//   a staged-filling code other than 1 or 2;
//   NS outside 0..50 with staged filling (the stage table has 50 entries);
//   a filling stage that ends before it begins;
//   a top code other than 1, 2 or 3 (3 is what a call leaves in the
//     host's variable for 2), a bottom code other than 1 to 4;
//   staged filling with an evaporating top, or with a surcharge;
//   a starting time that is not finite;
//   NO outside 0..50 (OPT has 50 entries), before any output time is echoed;
//   an output time not after the starting time, or not after the one before;
//   MAXDT not positive and finite;
//   a continue code other than 1 or 2;
//   on a continued run: ND outside 2..20000, fewer given pairs than ND,
//     elevations that do not increase, a void ratio that is not finite or
//     is at or below -1.
// Each of these would make the set-up run past its storage or give a column
// that is not a number, or a time loop that never reaches an output time; a
// code outside its values would run a path no code names (a bottom code 5 a
// head bottom, a top code 0 a flux top) and give heights no listed code gives.

namespace slurox::run_control {

namespace {

using output::FieldList;
using output::FreeItem;
using output::write_free;
using output::write_record;

// The nodes of the listing; the base grid has 10 NBASE - 9.
constexpr std::int32_t NBASE = kResultRows;

// Console texts whose long runs of blanks are part of the text.
constexpr std::string_view kCompressionPrompt =
    "SPECIFY THE CONSTANTS OF THE 1-D                           COMPRESSION CONSTITUTIVE "
    "EQUATION.";
static_assert(kCompressionPrompt.size() == 93);
constexpr std::string_view kShrinkagePrompt =
    "SPECIFY THE CONSTANTS OF THE 3-D                            SHRINKAGE CONSITUTIVE "
    "EQUATION.";
static_assert(kShrinkagePrompt.size() == 91);
constexpr std::string_view kFillingTypesLine =
    " -FILLING TYPES MUST BE IN TERMS OF THE SOIL NOMINAL         RATES OR HEIGHTS WITH E0 "
    "VOID RATIO";
static_assert(kFillingTypesLine.size() == 96);
constexpr std::string_view kEvaporationInStages =
    "EVAPORATION ON TOP BOUNDARY IS NOT ACCEPTABLE IN       STAGE FILLING PROCESS!!";
static_assert(kEvaporationInStages.size() == 78);
constexpr std::string_view kSurchargeInStages =
    "ONLY ZERO SURCHARGE IS ACCEPTABLE IN STAGE FILLING           PROCESS!!!";
static_assert(kSurchargeInStages.size() == 71);

// The records of the echo file "input".
using namespace output::echo;

bool positive(double x) { return x > 0.0 && std::isfinite(x); }

class Dialogue {
 public:
  Dialogue(RunInputs& inputs, const DialogueStreams& streams)
      : in_(inputs), console_(streams.console), echo_(streams.input),
        console_in_(streams.console_in) {}

  RunParameters run() {
    p_.rules = Rules::of(in_.legacy_rules);
    compression_constants();
    desiccation();
    soil_and_height();
    staged_filling();
    top_boundary();
    bottom_boundary();
    times();
    initial_status();
    return p_;
  }

 private:
  void say(std::initializer_list<FreeItem> items) { write_free(console_, items); }

  [[noreturn]] void refuse(std::initializer_list<FreeItem> message, const char* what) {
    say(message);
    throw RunStop(StopKind::RefusedInput, what);
  }

  void compression_constants() {
    say({kCompressionPrompt});
    say({"A1=?, B1=?, C=?, D=?, Z1=?"});
    write_record(echo_, kConstantsRecord, {in_.A1, in_.B1, in_.C, in_.D, in_.Z1});
    if (!positive(in_.A1)) {
      refuse({"INVALID A1 (MUST BE POSITIVE AND FINITE), A1 =", in_.A1}, "A1 not positive");
    }
    if (!(in_.B1 < 0.0 && std::isfinite(in_.B1))) {
      refuse({"INVALID B1 (MUST BE NEGATIVE AND FINITE), B1 =", in_.B1}, "B1 not negative");
    }
    if (!positive(in_.C)) {
      refuse({"INVALID C (MUST BE POSITIVE AND FINITE), C =", in_.C}, "C not positive");
    }
    if (!positive(in_.Z1)) {
      refuse({"INVALID Z1 (MUST BE POSITIVE AND FINITE), Z1 =", in_.Z1}, "Z1 not positive");
    }
    p_.soil.A1 = in_.A1;
    p_.soil.B1 = in_.B1;
    p_.soil.Z1 = in_.Z1;
    p_.soil.C = in_.C;
    p_.soil.D = in_.D;
    p_.CV = in_.CV;
  }

  // The echo shows the code the caller gave; a code above 2 asks the console
  // for the tolerances and for the code the run goes on with.
  void desiccation() {
    say({"IS THE 3-D DESSICATION CONSIDERED IN THIS CASE?"});
    say({"YES=1,NO=2"});
    write_record(echo_, kDesiccationRecord, {in_.desiccation_code});
    if (in_.desiccation_code < 1) {
      refuse({"INVALID 3-D DESSICATION STATUS (MUST BE 1=YES, 2=NO OR ABOVE 2 TO ASK), CODE =",
              in_.desiccation_code},
             "desiccation code below 1");
    }
    p_.crust = material::CrustConstants{in_.A2, in_.B2, in_.a, in_.b, in_.c, in_.d, in_.ETA};
    if (in_.desiccation_code > 2) {
      say({"PLEASE ASSIGN THE VALUE OF ERROR."});
      const std::optional<double> error = output::read_free_real(console_in_);
      if (!error) {
        refuse({"NO VALID VALUE OF ERROR WAS READ FROM THE CONSOLE."}, "ERROR not read");
      }
      p_.ERROR = *error;
      say({"PLEASE ASSIGN THE VALUE OF ERROR1."});
      const std::optional<double> error1 = output::read_free_real(console_in_);
      if (!error1) {
        refuse({"NO VALID VALUE OF ERROR1 WAS READ FROM THE CONSOLE."}, "ERROR1 not read");
      }
      p_.ERROR1 = *error1;
      const std::optional<std::int32_t> code = output::read_free_integer(console_in_);
      if (!code) {
        refuse({"NO VALID 3-D DESSICATION STATUS WAS READ FROM THE CONSOLE."},
               "desiccation code not read");
      }
      if (*code != 1 && *code != 2) {
        refuse({"INVALID 3-D DESSICATION STATUS READ FROM THE CONSOLE (MUST BE 1=YES OR 2=NO), "
                "CODE =",
                *code},
               "desiccation code from the console not 1 or 2");
      }
      in_.desiccation_code = *code;
    }
    p_.desiccation_code = in_.desiccation_code;
    if (!p_.without_desiccation()) {
      say({kShrinkagePrompt});
      say({"A2=?, B2=?"});
      write_record(echo_, kShrinkageRecord, {p_.crust.A2, p_.crust.B2});
      say({"SPECIFY THE CONSTANTS OF THE CRACKING FUNCTION."});
      say({"a=?, b=?, c=?, d=?"});
      write_record(echo_, kCrackingRecord, {p_.crust.a, p_.crust.b, p_.crust.c, p_.crust.d});
      say({"SPECIFY THE CRACK-WALL LOSS PARAMETER, ETA=?"});
      write_record(echo_, kEtaRecord, {p_.crust.ETA});
      say({"SPECIFY THE CRUST VOID RATIO, CV=?"});
      write_record(echo_, kCvRecord, {p_.CV});
    }
  }

  void soil_and_height() {
    say({"SPECIFY SPECIFIC GRAVITY OF SOLIDS, GS=?"});
    write_record(echo_, kGsRecord, {in_.GS});
    if (!std::isfinite(in_.GS)) {
      refuse({"INVALID SPECIFIC GRAVITY OF SOLIDS (MUST BE FINITE), GS =", in_.GS},
             "GS not finite");
    }
    p_.soil.GS = in_.GS;
    say({"SPECIFY THE UNIT WEITHT OF WATER, GW=?"});
    write_record(echo_, kGwRecord, {in_.GW});
    if (!positive(in_.GW)) {
      refuse({"INVALID UNIT WEIGHT OF WATER (MUST BE POSITIVE AND FINITE), GW =", in_.GW},
             "GW not positive");
    }
    p_.soil.GW = in_.GW;
    say({"SPECIFY INITIAL HEIGHT OF SLURRY, H0=?"});
    write_record(echo_, kH0Record, {in_.H0});
    // A staged run with stages may start empty: its first stage gives the
    // height. A continued run takes its height from the given pairs.
    const bool starts_empty = is_staged(in_.staged_filling_code) && in_.NS > 0 && in_.H0 == 0.0;
    if (in_.continue_code == 2 && !positive(in_.H0) && !starts_empty) {
      refuse({"INVALID INITIAL HEIGHT OF SLURRY (MUST BE POSITIVE AND FINITE), H0 =", in_.H0},
             "H0 not positive");
    }
    p_.H0 = in_.H0;
  }

  void staged_filling() {
    say({"IS STAGED FILLING PROCESS CONSIDERED ON TOP?"});
    say({"YES=1,NO=2"});
    write_record(echo_, kStagedRecord, {in_.staged_filling_code});
    if (in_.staged_filling_code != 1 && in_.staged_filling_code != 2) {
      refuse({"INVALID STAGE FILLING STATUS (MUST BE 1=YES OR 2=NO), CODE =",
              in_.staged_filling_code},
             "staged-filling code not 1 or 2");
    }
    p_.staged_filling_code = in_.staged_filling_code;
    if (p_.has_desiccation() && p_.is_staged()) {
      // Reported only: the run goes on.
      say({"ERROR!"});
      say({"-DESSICATION IS NOT ALLOWED IN STAGED FILLING PROCESS-"});
      say({"PLEASE SEE THE USER'S MANUAL FOR SOLUTION!"});
    }
    p_.NS = in_.NS;
    p_.TBF = in_.TBF;
    p_.TEF = in_.TEF;
    p_.FRH = in_.FRH;
    if (!p_.places_stages()) return;
    say({"SPECIFY THE NUMBER OF FILLING STAGES, NS=?"});
    write_record(echo_, kNsRecord, {in_.NS});
    if (in_.NS < 0 || in_.NS > kTableCapacity) {
      refuse({"INVALID NUMBER OF FILLING STAGES (MUST BE 0 TO 50), NS =", in_.NS},
             "NS outside 0..50");
    }
    say({"SPECIFY THE PERIODS AND FILLING TYPES ON TOP,"});
    say({"TBF=?, TEF=?, FRH=?"});
    say({" -TIMES MUST BE CONSISTENT WITH STARTING TIME"});
    say({kFillingTypesLine});
    say({"MAXIMUM PAIRS=50"});
    say({"FORMAT:"});
    say({"BEGINNING TIME, ENDING TIME, HEIGHTS OR RATES"});
    const OneBased TBF(std::span<double>(p_.TBF));
    const OneBased TEF(std::span<double>(p_.TEF));
    const OneBased FRH(std::span<double>(p_.FRH));
    for (int i = 1; i <= p_.NS; ++i) {
      write_record(echo_, kStageRecord, {TBF(i), TEF(i), FRH(i)});
      // A stage that ends before it begins would step the run back in time.
      if (!(TEF(i) >= TBF(i))) {
        refuse({"INVALID FILLING STAGE (MUST NOT END BEFORE IT BEGINS), STAGE =", i},
               "filling stage ends before it begins");
      }
    }
    for (int i = p_.NS + 1; i <= kTableCapacity; ++i) {
      TBF(i) = -1.0;
      TEF(i) = -1.0;
      FRH(i) = -1.0;
    }
  }

  void top_boundary() {
    say({"SPECIFY THE BOUNDARY CONDITION AT TOP."});
    say({"\t1= EVAPORATION RATE (UNIT IN VELOCITY)"});
    say({"\t2= SURCHARGE (UNIT IN STRESS)"});
    write_record(echo_, kTopCodeRecord, {in_.top_code});
    if (!is_top_code(in_.top_code)) {
      refuse({"INVALID TOP BOUNDARY CONDITION (MUST BE 1=EVAPORATION, 2 OR 3=SURCHARGE), CODE =",
              in_.top_code},
             "top code not 1, 2 or 3");
    }
    if (p_.is_staged() && is_velocity_top(in_.top_code)) {
      refuse({kEvaporationInStages}, "evaporating top in staged filling");
    }
    solver::BoundaryConditions& bc = p_.boundary;
    // A head of water at the top is a surcharge.
    if (is_head_top(in_.top_code)) in_.top_code = kSurchargeTop;
    if (is_surcharge_top(in_.top_code)) {
      say({"SPECIFY THE SURCHARGE LOADING, LT=?"});
      bc.LT = in_.LT;
      bc.VT = 0.0;
      bc.HT = 0.0;
      if (p_.is_staged() && bc.LT != 0.0) {
        refuse({kSurchargeInStages}, "surcharge in staged filling");
      }
    } else {
      say({"SPECIFY THE VELOCITY AT TOP, VT=?"});
      bc.VT = in_.VT;
      bc.LT = 0.0;
      bc.HT = 0.0;
    }
    bc.top_code = in_.top_code;
    write_record(echo_, kTopValueRecord, {bc.VT + bc.HT + bc.LT});
  }

  void bottom_boundary() {
    say({"SPECIFY THE BOUNDARY CONDITION AT BOTTOM."});
    say({"    1= IMPERVIOUS BOUNDARY (VELOCITY=0)"});
    say({"    2= PRESSURE HEAD AT BOTTOM"});
    say({"    3= PERVIOUS BOUNDARY"});
    say({"    4= VELOCITY (NON-ZERO VELOCITY)"});
    write_record(echo_, kBottomCodeRecord, {in_.bottom_code});
    if (!is_bottom_code(in_.bottom_code)) {
      refuse({"INVALID BOTTOM BOUNDARY CONDITION (MUST BE 1 TO 4), CODE =", in_.bottom_code},
             "bottom code not 1 to 4");
    }
    solver::BoundaryConditions& bc = p_.boundary;
    bc.WADD = 0.0;
    bc.water_table = p_.rules.water_at_current_top ? solver::WaterTable::CurrentTop
                                                   : solver::WaterTable::Legacy;
    if (is_velocity_bottom(in_.bottom_code) || is_pervious_bottom(in_.bottom_code)) {
      bc.HB = 0.0;
      bc.VB = 0.0;
      bc.bottom_code = in_.bottom_code;
      return;
    }
    if (in_.bottom_code == kNonZeroVelocityBottom) {
      say({"SPECIFY THE VELOCITY AT BOTTOM, VB=?"});
      in_.bottom_code = kVelocityBottom;  // a bottom with a given velocity is a flow bottom
      bc.HB = 0.0;
      bc.VB = in_.VB;
    } else {
      say({"SPECIFY THE PRESSURE HEAD OF WATER AT BOTTOM, HB=?"});
      bc.VB = 0.0;
      bc.HB = in_.HB;
    }
    bc.bottom_code = in_.bottom_code;
    write_record(echo_, kBottomValueRecord, {bc.VB + bc.HB + bc.WADD});
  }

  void times() {
    say({"SPECIFY THE MINIMUM VOID RATIO, ME=?"});
    p_.ME = in_.ME;
    write_record(echo_, kMeRecord, {p_.ME});
    say({"SPECIFY THE STARTING TIME"});
    write_record(echo_, kStartRecord, {in_.starting_time});
    if (!std::isfinite(in_.starting_time)) {
      refuse({"INVALID STARTING TIME (MUST BE FINITE), TIME =", in_.starting_time},
             "starting time not finite");
    }
    p_.starting_time = in_.starting_time;

    say({"SPECIFY THE NUMBER OF THE OUTPUT TIMES, NO=?"});
    say({"MAXIMUM=50"});
    write_record(echo_, kNoRecord, {in_.NO});
    if (in_.NO < 0 || in_.NO > kTableCapacity) {
      refuse({"INVALID NUMBER OF OUTPUT TIMES (MUST BE 0 TO 50), NO =", in_.NO},
             "NO outside 0..50");
    }
    p_.NO = in_.NO;
    say({"SPECIFY THE TIMES OF OUTPUT FILES, OPT=?"});
    say({"(IN ASSENDING ORDER)"});
    const OneBased OPT(std::span<double>(in_.OPT));
    for (int i = 1; i <= in_.NO; ++i) {
      write_record(echo_, kOptRecord, {OPT(i)});
      // A time at or before the one before it would be stepped to backwards,
      // or by a step of zero that never reaches it.
      if (!(OPT(i) > in_.starting_time)) {
        refuse({"INVALID OUTPUT TIME (MUST BE AFTER THE STARTING TIME), OPT =", OPT(i)},
               "output time not after the starting time");
      }
      if (i > 1 && !(OPT(i) > OPT(i - 1))) {
        refuse({"INVALID OUTPUT TIME (MUST BE AFTER THE TIME BEFORE IT), OPT =", OPT(i)},
               "output times not ascending");
      }
    }
    for (int i = in_.NO + 1; i <= kTableCapacity; ++i) OPT(i) = -1.0;
    p_.OPT = in_.OPT;

    say({"SPECIFY THE MAXIMUM TIME INTERVAL, MAXDT=?"});
    write_record(echo_, kMaxdtRecord, {in_.MAXDT});
    if (!positive(in_.MAXDT)) {
      refuse({"INVALID MAXIMUM TIME INTERVAL (MUST BE POSITIVE AND FINITE), MAXDT =", in_.MAXDT},
             "MAXDT not positive");
    }
    p_.MAXDT = in_.MAXDT;
  }

  void initial_status() {
    say({"CONTINUE THE PROCESS OF LAST RUN?"});
    say({"1=YES,2=NO"});
    write_record(echo_, kContinueRecord, {in_.continue_code});
    if (in_.continue_code != 1 && in_.continue_code != 2) {
      refuse({"INVALID CONTINUE CODE (MUST BE 1=YES OR 2=NO), CODE =", in_.continue_code},
             "continue code not 1 or 2");
    }
    p_.continue_code = in_.continue_code;
    p_.ND = in_.ND;
    if (in_.continue_code == 2) {
      write_record(echo_, kNodesRecord, {NBASE});
      return;
    }
    say({"SPECIFY THE NUMBER OF NODAL VOID RATIO-ELEVATION, ND=?"});
    write_record(echo_, kNdRecord, {in_.ND});
    if (in_.ND < 2 || in_.ND > kNodeCapacity) {
      refuse({"INVALID NUMBER OF NODAL VOID RATIO-ELEVATION (MUST BE 2 TO 20000), ND =", in_.ND},
             "ND outside 2..20000");
    }
    say({"INPUT THE VOID RATIOS AND ELEVATIONS"});
    const auto count = static_cast<std::size_t>(in_.ND);
    if (in_.given_ZNODE.size() < count || in_.given_ERATIO.size() < count) {
      refuse({"FEWER VOID RATIO-ELEVATION PAIRS GIVEN THAN ND =", in_.ND},
             "fewer given pairs than ND");
    }
    const OneBased z(in_.given_ZNODE);
    const OneBased e(in_.given_ERATIO);
    for (int i = 1; i <= in_.ND; ++i) {
      if (i > 1 && !(z(i) > z(i - 1))) {
        refuse({"INVALID ELEVATION (MUST BE ABOVE THE ONE BELOW IT), Z =", z(i)},
               "given elevations not increasing");
      }
      // Above -1, so that a cell holds solids (1 + e > 0), as the set-up
      // assumes; finite, since an infinite one gives a column that is not a
      // number. A void ratio at or below ME is set up and ends the run at its
      // first step, as the routine has it.
      if (!(e(i) > -1.0) || !std::isfinite(e(i))) {
        refuse({"INVALID VOID RATIO (MUST BE FINITE AND ABOVE -1), E =", e(i)},
               "given void ratio not finite or at or below -1");
      }
    }
  }

  RunInputs& in_;
  std::ostream& console_;
  std::ostream& echo_;
  std::istream& console_in_;
  RunParameters p_;
};

}  // namespace

RunParameters run_dialogue(RunInputs& inputs, const DialogueStreams& streams) {
  return Dialogue(inputs, streams).run();
}

void check_run_bounds(const RunInputs& inputs, std::ostream& console) {
  if (inputs.max_steps >= 1) return;
  write_free(console, {"INVALID BOUND ON THE STEPS OF THE RUN (MUST BE POSITIVE), MAX STEPS =",
                       inputs.max_steps});
  throw RunStop(StopKind::RefusedInput, "max_steps not positive");
}

}  // namespace slurox::run_control

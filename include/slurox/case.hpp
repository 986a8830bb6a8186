#pragma once
// A consolidation case as a value: everything one run needs, in readable
// names. It is what the TOML case file describes (docs/case-file.md gives every
// key, its unit and default), and what a program or a binding builds in code.
//
// Units: those the case declares (Units, slurox/units.hpp), or any consistent
// set. Lengths in the unit of H0, stresses in the unit of GW times a length,
// times in the unit of max_step and the output times, velocities in length
// per time (the conductivity law k = C e^D gives one).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "slurox/api.hpp"

namespace slurox::inline v1 {

// Compression law e = A1 (sigma' + Z1)^B1 and conductivity law k = C e^D.
struct Material {
  double A1 = 0.0;  // > 0
  double B1 = 0.0;  // < 0
  double Z1 = 0.0;  // > 0, stress offset
  double C = 0.0;   // > 0
  double D = 0.0;
  double GS = 0.0;  // specific gravity of the solids
  double GW = 0.0;  // unit weight of water, > 0
  bool operator==(const Material&) const = default;
};

// The laws of a named material ([materials.NAME]), of the deposit's layers
// and the filling stages that name it. The members a law does not read stay 0.
struct CompressibilityLaw {
  enum class Kind { Power, Log, Table };
  Kind law = Kind::Power;
  // Power: e = A (sigma' + Z)^B, Z > 0, or Z = (e0/A)^(1/B) when e0 is given.
  double A = 0.0;
  double B = 0.0;
  double Z = 0.0;
  std::optional<double> e0;
  // Log: the virgin line e = e_ref - Cc log10(sigma'/stress_ref), unloading and
  // reloading on Cr below the largest stress carried.
  double Cc = 0.0;
  double Cr = 0.0;
  double e_ref = 0.0;
  double stress_ref = 0.0;
  // Table: e piecewise linear in log10 sigma', stresses ascending.
  std::vector<double> stress;
  std::vector<double> void_ratio;
  bool operator==(const CompressibilityLaw&) const = default;
};

struct PermeabilityLaw {
  enum class Kind { Power, Carrier, Log, Table };
  Kind law = Kind::Power;
  // Power: k = C e^D; carrier: k = C e^D / (1 + e).
  double C = 0.0;
  double D = 0.0;
  // Log: e - e_ref = Ck log10(k / k_ref).
  double Ck = 0.0;
  double k_ref = 0.0;
  double e_ref = 0.0;
  // Table: log10 k piecewise linear in e, void ratios ascending.
  std::vector<double> void_ratio;
  std::vector<double> conductivity;
  bool operator==(const PermeabilityLaw&) const = default;
};

struct MaterialLaws {
  double GS = 0.0;
  CompressibilityLaw compressibility;
  PermeabilityLaw permeability;
  // The largest effective stress carried before the run (the log law's
  // unloading), or as a ratio to the initial one; at most one of the two.
  std::optional<double> preconsolidation;
  std::optional<double> ocr;
  std::optional<double> ME;  // the minimum void ratio that stops the run
  bool operator==(const MaterialLaws&) const = default;
};

// One layer of the deposit, from the base up.
struct DepositLayer {
  enum class Initial { Equilibrium, Placed };
  std::string material{};
  double height = 0.0;  // initial height
  Initial initial = Initial::Placed;
  // Placed: the uniform void ratio (none: a power law's E0).
  std::optional<double> void_ratio{};
  bool operator==(const DepositLayer&) const = default;
};

struct Layer {
  // Initial height of a new column. A continued run's column comes from its
  // profile (H0 is then its height at E0, which the run reports); there H0 is
  // the height the layer was placed at, from which a pervious or pressure-head
  // base takes its water level, and 0 stands for the height of the profile
  // (top less bottom elevation). A staged run may start from an empty pond
  // (H0 = 0) when its first stage places soil at a rate.
  double H0 = 0.0;
  double ME = 0.0;  // minimum void ratio: a node reaching it ends the run
  bool operator==(const Layer&) const = default;
};

// The codes are those of the legacy entry.
enum class TopBoundary : std::int32_t {
  Evaporation = 1,  // a prescribed upward velocity (evaporation_rate)
  Surcharge = 2,    // a stress on a drained top (surcharge)
};
enum class BottomBoundary : std::int32_t {
  Impervious = 1,
  PressureHead = 2,  // drained at the pressure head bottom_head
  Pervious = 3,
  Velocity = 4,  // a prescribed velocity (bottom_velocity)
};

struct Boundaries {
  TopBoundary top = TopBoundary::Surcharge;
  BottomBoundary bottom = BottomBoundary::Impervious;
  double surcharge = 0.0;         // LT, a stress; read with a surcharged top
  double evaporation_rate = 0.0;  // VT, upward positive; read with an evaporating top
  double bottom_head = 0.0;       // HB, a length; read with a pressure-head base
  // VB, upward positive: water leaving through the base is negative; read
  // with a velocity base.
  double bottom_velocity = 0.0;
  bool operator==(const Boundaries&) const = default;
};

// The most output times a case may ask for, those of `every` included: far
// beyond a study's monthly outputs over decades, and a bound on the memory its
// profiles take. The legacy scheme and the legacy entry hold 50
// (kTableCapacity).
inline constexpr std::size_t kMaxOutputTimes = 100000;

struct Times {
  double start = 0.0;         // real time of the initial state
  double max_step = 0.0;      // largest time step, > 0
  std::vector<double> output; // output times, ascending, after start
  // Evenly spaced output times besides those listed: start + k every for
  // k = 1, 2, ... up to `until`, or without it up to the last of `output`.
  std::optional<double> every;
  std::optional<double> until;  // read only with every
  // Bound on the accepted steps of a run: far beyond any ordinary run, so that
  // a run that cannot finish stops instead of filling a disk.
  std::int32_t max_steps = 1000000;
  bool operator==(const Times&) const = default;
};

// One stage of a filling schedule: soil at E0 placed on top. A stage by the
// dry tonne (DryMass, in a case with a [pond]) places dry_mass_rate of
// solids per unit time over the whole basin: its surface rises by what it
// places over the plan area there.
struct FillingStage {
  enum class Kind { Rate, Pause, Layer, DryMass };
  Kind kind = Kind::Rate;
  double begin = 0.0;   // a layer: begin == end, the time it is placed
  double end = 0.0;
  double rate = 0.0;    // Rate: height placed per unit time
  double height = 0.0;  // Layer: height placed at once
  // The named material the stage places and its void ratio (none: the
  // one-material case's soil, at E0).
  std::string material{};
  std::optional<double> void_ratio{};
  double dry_mass_rate = 0.0;   // DryMass: mass of solids per unit time, > 0
  double solids_content = 0.0;  // DryMass: solids over slurry by mass as deposited, in (0, 1)
  bool operator==(const FillingStage&) const = default;
};

// One load of the surcharge schedule of a surcharged top: from its time on
// the surcharge is `surcharge`, at once (a step, a cap placed) or raised
// linearly over [begin, end] from the surcharge acting before it (a ramp).
struct Load {
  enum class Kind { Step, Ramp };
  Kind kind = Kind::Step;
  double begin = 0.0;  // a step: its time `at`, and end == begin
  double end = 0.0;
  double surcharge = 0.0;  // a stress, acting from end on
  bool operator==(const Load&) const = default;
};

// The drying crust of a run with desiccation.
struct Crust {
  double A2 = 0.0;  // shrinkage law, of the form of A1, B1
  double B2 = 0.0;
  double a = 0.0;  // cracking function
  double b = 0.0;
  double c = 0.0;
  double d = 0.0;
  double ETA = 0.0;  // crack-wall loss
  double CV = 0.0;   // crust void ratio
  bool operator==(const Crust&) const = default;
};

// 1 yes, 2 no; any code above 2 (Ask, or a larger code cast to the type, as
// the case file allows) makes the run ask its console for the two tolerances
// and the code to use (ConsoleAnswers).
enum class Desiccation : std::int32_t { Yes = 1, No = 2, Ask = 3 };

// What a run with a desiccation code above 2 reads from its console.
struct ConsoleAnswers {
  double rate_tolerance = 0.0;       // ERROR
  double iteration_tolerance = 0.0;  // ERROR1
  Desiccation desiccation = Desiccation::No;  // the code that replaces the one given
  bool operator==(const ConsoleAnswers&) const = default;
};

struct Paths {
  Desiccation desiccation = Desiccation::No;
  std::optional<ConsoleAnswers> answers;  // required when desiccation asks
  std::optional<Crust> crust;             // required for a run with desiccation
  bool operator==(const Paths&) const = default;
};

// A point of a given starting profile, from the bottom up.
struct ProfilePoint {
  double elevation = 0.0;
  double void_ratio = 0.0;  // e, not divided by E0
  bool operator==(const ProfilePoint&) const = default;
};

// A cell of a deposit continued from the folder of an earlier run of one
// (its column.csv), from the base up: the material it is of, its solids
// height, its void ratio and the largest effective stress it has carried.
struct DepositCell {
  std::string material;
  double solids = 0.0;
  double void_ratio = 0.0;
  double largest_stress = 0.0;
  bool operator==(const DepositCell&) const = default;
};

// A point of a basin's plan area against elevation.
struct AreaPoint {
  double elevation = 0.0;
  double area = 0.0;  // > 0, in the length unit squared
  bool operator==(const AreaPoint&) const = default;
};

// The basin a pond is filled in: its plan area, linear between the points of
// `area` (2 or more, rising in elevation, the column's base within them), in
// the elevations of the column. The column stays one-dimensional per unit
// area; the area turns a dry mass into a rise and volumes per unit area into
// volumes (the adaptive scheme only).
struct Pond {
  std::vector<AreaPoint> area;
  std::optional<double> crest;  // the elevation the storage left is measured against
  double period = 0.0;          // the length of a reporting period, > 0
  double water_density = 1.0;   // mass per volume of water; the solids' is GS times it
  bool operator==(const Pond&) const = default;
};

// A row of a pond's climate series: the rainfall and the potential
// evaporation (from a water surface), lengths per time or per row as
// Climate::as says. A gap of the file (an empty field) reads as NaN, which
// check_case refuses.
struct ClimateRow {
  double time = 0.0;
  double rainfall = 0.0;
  double evaporation = 0.0;
  bool operator==(const ClimateRow&) const = default;
};

// The climate of a pond (the adaptive scheme, with [pond] only): the series
// read from `series`, the share of the potential evaporation the pond gives
// up and the depth of supernatant the decant leaves standing.
struct Climate {
  // Rate: each row's rates hold from its time until the next row's. Total:
  // each row's totals fell over the interval since the row before (the first
  // row opens the series and holds zeros).
  enum class Given { Rate, Total };
  std::filesystem::path series;  // the file the rows were read from
  Given as = Given::Rate;
  std::vector<ClimateRow> rows;  // 2 or more, rising in time, covering the run
  double evaporation_factor = 1.0;     // actual over potential evaporation, >= 0
  std::optional<double> decant_depth;  // >= 0; none: nothing is decanted
  bool operator==(const Climate&) const = default;
};

enum class Scheme { Legacy, Adaptive };
// "legacy" or "adaptive", as the case file names it.
SLUROX_CPP_API std::string_view scheme_word(Scheme scheme);

struct Numerics {
  // The adaptive scheme unless the case asks for the legacy one.
  Scheme scheme = Scheme::Adaptive;
  // The adaptive scheme: cells of the column (10 to 20000) and the tolerances
  // of its time integration (docs/case-file.md, [numerics]).
  std::int32_t elements = 500;
  double rtol = 1e-6;
  double atol = 1e-10;
  // Whether the adaptive scheme estimates the error of its heights (a second
  // run on half the cells, about half the cost of the first); none: as the
  // caller's RunOptions::error_estimate says.
  std::optional<bool> error_estimate;
  bool operator==(const Numerics&) const = default;
};

// The units the numbers of a case are in, declared once ([units] of the case
// file): each a word of the table of slurox/units.hpp ("m", "kPa", "day").
// All three empty: consistent units of the user's own, which the outputs say
// in those words. The mass, optional and only with the other three, names the
// unit of a pond's masses (that of [pond] water_density times a volume);
// empty, they are in "mass unit". A pond's volumes are the length cubed.
struct Units {
  std::string length;
  std::string stress;
  std::string time;
  std::string mass = {};
  bool declared() const { return !length.empty() || !stress.empty() || !time.empty(); }
  bool operator==(const Units&) const = default;
};

struct Case {
  Material material;
  Layer layer;
  Boundaries boundaries;
  Times times;
  Paths paths;
  // The filling schedule, in time order; a case with stages is a staged run.
  std::vector<FillingStage> filling;
  // The surcharge schedule after the start, in time order: the surcharge at
  // the start is boundaries.surcharge (the adaptive scheme only).
  std::vector<Load> loads;
  // A continued run starts from this profile (2 to 20000 points); empty for a
  // new uniform slurry.
  std::vector<ProfilePoint> profile;
  // The folder of the earlier run the profile was read from, if any.
  std::filesystem::path continued_from;
  Numerics numerics;
  // Several materials: the unit weight of water of them all ([water]), the
  // materials by name and the deposit's layers from the base up. A case with
  // materials has no [material] and [layer]; one without them has no deposit.
  std::optional<double> water_unit_weight;
  std::map<std::string, MaterialLaws> materials;
  std::vector<DepositLayer> deposit;
  // A deposit continued from an earlier run's folder: its cells (the profile
  // then holds the earlier run's listed column); empty otherwise.
  std::vector<DepositCell> deposit_cells;
  Units units;
  // The basin of a pond, whose stages may place soil by the dry tonne.
  std::optional<Pond> pond;
  // The climate over the pond's supernatant water ([climate]).
  std::optional<Climate> climate;

  // Equal members, the folder of continued_from included.
  bool operator==(const Case&) const = default;

  bool continued() const { return !profile.empty(); }
  bool is_staged() const { return !filling.empty(); }
  bool has_materials() const { return !materials.empty() || !deposit.empty(); }
  bool has_desiccation() const {
    const Desiccation code =
        paths.desiccation == Desiccation::Yes || paths.desiccation == Desiccation::No
            ? paths.desiccation
            : (paths.answers ? paths.answers->desiccation : Desiccation::No);
    return code == Desiccation::Yes;
  }
};

// The output times of a run of the case: those listed and those of `every`,
// ascending, a time given by both once. Each time of `every` is the one
// product start + k every, so that none gathers the rounding of a sum, and
// one within a billionth of `every` of a listed time or of the end is that
// time (every = 0.1 up to 0.3 ends at 0.3, not 0.30000000000000004). When
// `every` cannot give its times (not a number > 0, no end after the start,
// more than kMaxOutputTimes of them), the listed times only: check_case
// refuses such a case.
SLUROX_CPP_API std::vector<double> output_times(const Times& t);

// One problem of a case: where it is (file, line and column when the case came
// from a file; 0 when not known), the key ("section.key"), the value found as
// text, and what is wrong.
struct CaseProblem {
  std::string file;
  std::int32_t line = 0;
  std::int32_t column = 0;
  std::string key;
  std::string value;
  std::string message;
  // "FILE:LINE:COLUMN: [section] key = value: message", as the program prints it.
  std::string text;
};

// A case that cannot be run, with every problem found; what() is the text of
// the first.
class SLUROX_CPP_API CaseError : public std::runtime_error {
 public:
  explicit CaseError(std::vector<CaseProblem> problems);
  const std::vector<CaseProblem>& problems() const { return problems_; }

 private:
  std::vector<CaseProblem> problems_;
};

// The largest case file read_case reads: a case of 20000 profile points takes
// well under a mebibyte.
inline constexpr std::uintmax_t kMaxCaseFileBytes = 16u * 1024u * 1024u;

// Reads a TOML case file (docs/case-file.md). A folder given as continue_from
// is taken relative to the file's folder. Throws CaseError with every problem
// of the file, placed at its line and column, and those check_case finds;
// a file that cannot be read (missing, a folder, a pipe or a device, above
// kMaxCaseFileBytes) is a CaseError too.
SLUROX_CPP_API Case read_case(const std::filesystem::path& path);

// The same from the text of a case file; `name` opens the text of every
// problem, and continue_from folders are taken relative to base_folder.
SLUROX_CPP_API Case parse_case(std::string_view text, std::string_view name,
                const std::filesystem::path& base_folder = {});

// The one validation of a case, whether read from a file or built in code:
// every value in its range, the values that go together (E0 = A1 Z1^B1 and
// K0 = C E0^D finite, ME below E0, a schedule in time order and on a
// surcharged top, the crust constants of a run with desiccation, ...), and
// everything else the run would refuse once it has begun writing its files.
// A case without problems gets an empty list. The problems carry no place
// (file, line and column are empty): their text begins "[section] key".
SLUROX_CPP_API std::vector<CaseProblem> check_case(const Case& c);

// What a case that passes its check still deserves to be told, each as one
// line beginning "[section] key": a GW more than a tenth away from the unit
// weight of water in the declared [units]; a continued column whose void
// ratio somewhere is above E0 = A1 Z1^B1, the law's void ratio at zero
// effective stress (a slurry looser than its law allows, most likely a
// profile of another material or a mistyped entry). The program prints them
// and runs the case all the same.
SLUROX_CPP_API std::vector<std::string> case_warnings(const Case& c);

// A value of a key of the case file: a number, an integer (a code, a count),
// a word ("pervious") or a switch (true, false).
using CaseValue = std::variant<double, std::int64_t, std::string, bool>;

// One change of a case: a key of the case file, as "section.key", and its new
// value. An entry of an array or of a schedule is named by its place from 1,
// in brackets or after a dot: "time.output[3]", "filling[2].rate",
// "continuation.profile[1][2]", "loads.1.surcharge" (= "loads[1].surcharge").
struct CaseChange {
  std::string key;
  CaseValue value;
};

// The case base with the given keys set to new values, in their order (a
// later change of a key wins), read as the case file of base holding those
// values would be: every key of the case file can be changed, a key that the
// base leaves out is added (and its section with it), and the changed case is
// checked as any case. Throws CaseError with every problem: a key that names
// no place (a key below a value, an entry past the end of its array, a
// malformed name), an unknown key, a value of the wrong type or out of range.
// The problems carry no place; their text begins "[section] key", as those of
// check_case.
//
// The base goes in as its case file would give it: a continued column as its
// profile (its continued_from is kept unless a change is in [continuation]; a
// change of continuation.continue_from reads that folder, relative to the
// current directory, in place of the profile, and keeps the base's start),
// and only the loads its boundaries read that are not 0, so that a change of
// a boundary refuses only a load that was given. with_changes(base, {}) is
// base again.
SLUROX_CPP_API Case with_changes(const Case& base, const std::vector<CaseChange>& changes);

// The case as the text of a case file: the sections in the order of
// docs/case-file.md, every value the run reads (boundary values that are zero,
// and the numerics when they are all the defaults, left out), the boundaries
// and paths in words and every number as the shortest text that reads back
// as the same double. parse_case of it gives the case back, but for
// continued_from: the profile read from that folder is written as a profile.
SLUROX_CPP_API std::string case_toml(const Case& c);

}  // namespace slurox::inline v1

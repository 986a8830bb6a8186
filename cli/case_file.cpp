/*
 * Turns TOML text into a Case, or throws a CaseError that carries the collected problems.
 * parse_case hands the sections to one reader after another; the readers store good values in the
 * shared Case, add bad ones to the shared Problems and carry on. The order matters: the layer
 * check needs the material constants, and the height and start time of a continued run come from
 * its continuation, which is therefore read before layer and time. A TOML syntax error ends the
 * parse at once, since there is no table to read.
 */
#include "cli/case_file.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <utility>

#include <toml++/toml.h>

#include "cli/case_keys.h"
#include "cli/continuation.h"
#include "cli/number_text.h"
#include "material/real_power.h"
#include "slurox/slurox.h"

namespace slurox::cli {

// what() shows the first problem alone, and problems() gives the full list. The base class is
// initialised before problems_, so front() is copied before the vector is moved from.
CaseError::CaseError(std::vector<std::string> problems)
    : std::runtime_error(problems.empty() ? std::string("invalid case file") : problems.front()),
      problems_(std::move(problems)) {}

RunInputs Case::run_inputs() const {
  RunInputs inputs_with_profile = inputs;
  // These assignments do not add to the vectors; growing elevation or void_ratio afterwards may
  // reallocate them and leave the views of an earlier copy dangling.
  inputs_with_profile.given_ZNODE = elevation;
  inputs_with_profile.given_ERATIO = void_ratio;
  return inputs_with_profile;
}

namespace {

using namespace case_keys;

constexpr std::size_t kMaxOutputTimes = 50;  // OPT has 50 entries

// The names report_unknown_sections accepts. A new section has to be added here and to the message
// there, or it is reported as unknown.
constexpr std::string_view kSections[] = {"material", "layer",  "boundaries",
                                          "time",     "paths", "continuation"};

// Finds a section of the file; a missing required one is reported.
Section section(const toml::table& root, std::string_view name, bool required, Problems& problems) {
  const toml::node* node = root.get(name);
  if (!node) {
    if (required) problems.at_file("the section [" + std::string(name) + "] is missing");
    // A Section without a table finds no key and reports none as missing, so an absent section
    // costs the user one message and not one per required key.
    return Section(nullptr, std::string(name), problems);
  }
  // A wrong type is reported for optional sections too. An array of tables such as [[material]]
  // also ends here, because its node is an array.
  if (!node->is_table()) {
    problems.at(node->source(), std::string(name) + ": expected the section [" + std::string(name) +
                                    "], found " + found(*node));
    return Section(nullptr, std::string(name), problems);
  }
  return Section(node->as_table(), std::string(name), problems);
}

void report_unknown_sections(const toml::table& root, Problems& problems) {
  for (auto&& [key, node] : root) {
    if (std::find(std::begin(kSections), std::end(kSections), key.str()) != std::end(kSections)) {
      continue;
    }
    problems.at(key.source(), "unknown " + std::string(node.is_table() ? "section [" : "key \"") +
                                  std::string(key.str()) + (node.is_table() ? "]" : "\"") +
                                  ": expected the sections [material], [layer], [boundaries], "
                                  "[time], [paths] and [continuation]");
  }
}

void read_material(Section material, RunInputs& in) {
  // Ties each key and its range to the member it fills. A further constant needs a row here and
  // its name in the report_unknown list below; a refused value leaves the member as it was.
  const std::pair<NumberKey, double RunInputs::*> keys[] = {
      {{"A1", "constant of the compression law e = A1 (sigma' + Z1)^B1", Range::Positive},
       &RunInputs::A1},
      {{"B1", "exponent of the compression law", Range::Negative}, &RunInputs::B1},
      {{"Z1", "stress offset of the compression law", Range::Positive}, &RunInputs::Z1},
      {{"C", "constant of the conductivity law k = C e^D, a velocity", Range::Positive},
       &RunInputs::C},
      {{"D", "exponent of the conductivity law", Range::Finite}, &RunInputs::D},
      {{"GS", "specific gravity of the solids", Range::Positive}, &RunInputs::GS},
      {{"GW", "unit weight of water", Range::Positive}, &RunInputs::GW},
  };
  for (const auto& [key, member] : keys) {
    if (const auto x = material.number(key, true)) in.*member = *x;
  }
  material.report_unknown({"A1", "B1", "Z1", "C", "D", "GS", "GW"});
}

// The void ratio at zero effective stress, formed as the run forms it; not
// finite when an exponent overflows it.
std::optional<double> void_ratio_at_zero_stress(const RunInputs& in) {
  // Written as a negated "and" so that NaN fails as well. With A1 = 2, Z1 = 0.25 and B1 = -0.5, E0
  // is 2 * 0.25^-0.5 = 4.
  if (!(in.A1 > 0.0 && in.Z1 > 0.0 && in.B1 < 0.0)) return std::nullopt;
  const double E0 = in.A1 * material::real_power(in.Z1, in.B1);
  if (!std::isfinite(E0)) return std::nullopt;
  return E0;
}

void read_layer(Section layer, bool continued, double profile_height, RunInputs& in,
                bool material_read) {
  const NumberKey h0{"H0", "initial height of the slurry", Range::Positive};
  if (continued) {
    // The height the layer was placed at: a pervious or pressure-head base
    // takes its water level from it. Without one, the given profile's height.
    in.H0 = profile_height;
    // An H0 in the file takes precedence over the height of the profile, and is still checked to
    // be positive.
    if (layer.has("H0")) {
      if (const auto x = layer.number(h0, false)) in.H0 = *x;
    }
  } else if (const auto x = layer.number(h0, true)) {
    in.H0 = *x;
  }
  const std::string_view me_meaning = "minimum void ratio: a node reaching it stops the run";
  if (const auto x = layer.number({"ME", me_meaning, Range::Positive}, true)) {
    in.ME = *x;
    // A column starts at E0 at its top: a minimum at or above it stops the run
    // at once.
    const std::optional<double> E0 = void_ratio_at_zero_stress(in);
    // The comparison waits for a material section read without problems, so that one bad constant
    // does not also raise a misleading complaint about ME. Equality is refused: with E0 = 4, ME =
    // 4 is a problem and 3.9 passes.
    if (material_read && E0 && !(in.ME < *E0)) {
      layer.problem("ME", " = " + number_text(in.ME) + " is out of range: expected a number > 0 "
                          "and below E0 = A1 Z1^B1 = " + number_text(*E0) + " (" +
                          std::string(me_meaning) + ")");
    }
  }
  layer.report_unknown({"H0", "ME"});
}

void read_boundaries(Section boundaries, RunInputs& in) {
  // The position of a word gives its code, so the word order is part of the meaning: "surcharge"
  // is second and yields 2, the same as writing 2.
  if (const auto top = boundaries.code("top", "boundary condition at the top",
                                       {"evaporation", "surcharge"}, {1, 2}, true)) {
    in.top_code = *top;
  }
  if (const auto bottom = boundaries.code("bottom", "boundary condition at the bottom",
                                          {"impervious", "pressure-head", "pervious", "velocity"},
                                          {1, 2, 3, 4}, true)) {
    in.bottom_code = *bottom;
  }
  boundaries.report_unknown({"top", "bottom"});
}

void read_time(Section time, RunInputs& in, Problems& problems) {
  // Without a start key, in.starting_time keeps what parse_case put there, which may be the
  // stopping time of an earlier run. It has to be settled before the output times are compared
  // with it.
  if (time.has("start")) {
    if (const auto x =
            time.number({"start", "real time of the initial state", Range::Finite}, false)) {
      in.starting_time = *x;
    }
  }
  if (const auto x = time.number({"max_step", "largest time step", Range::Positive}, true)) {
    in.MAXDT = *x;
  }
  const auto output =
      time.numbers({"output", "output times, ascending, after the start", Range::Finite});
  time.report_unknown({"start", "max_step", "output"});
  // The unknown keys are reported before this return, so a bad output list does not hide a
  // misspelt key.
  if (!output) return;

  if (output->size() > kMaxOutputTimes) {
    problems.at(time.where("output"), "[time] output holds " + std::to_string(output->size()) +
                                          " times: at most " + std::to_string(kMaxOutputTimes) +
                                          " are allowed");
    return;
  }
  bool good = true;
  // Each time is compared with its predecessor alone, the first with the start, and equal times
  // are refused. For 1, 3, 2, 4 after a start of 0, entry 3 is the one reported, since 4 does come
  // after 2.
  for (std::size_t i = 0; i < output->size(); ++i) {
    const double t = (*output)[i];
    const std::string label =
        "[time] output, entry " + std::to_string(i + 1) + " = " + number_text(t);
    if (i == 0 && !(t > in.starting_time)) {
      problems.at(
          time.where_entry("output", i),
          label + ": output times must come after the start " + number_text(in.starting_time));
      good = false;
    } else if (i > 0 && !(t > (*output)[i - 1])) {
      problems.at(time.where_entry("output", i),
                  label + ": output times must ascend, and this one is not after entry " +
                      std::to_string(i) + " = " + number_text((*output)[i - 1]));
      good = false;
    }
  }
  if (!good) return;
  // NO and OPT are set together and after the size check, so the copy stays within the 50 entries.
  // An empty list is accepted and gives NO = 0.
  in.NO = static_cast<std::int32_t>(output->size());
  std::copy(output->begin(), output->end(), in.OPT.begin());
}

// These values must match the word order "yes", "no" passed to Section::code, which returns the
// position plus one.
constexpr std::int32_t kYes = 1;
constexpr std::int32_t kNo = 2;

// The paths: drying of the surface (desiccation) and staged filling. A
// desiccation code of 3 or more makes the run ask its console for the two
// tolerances and a new code: the keys below answer it.
void read_paths(Section paths, Case& run_case) {
  RunInputs& in = run_case.inputs;
  // The keys read through this are optional: when one is absent, the default in RunInputs stands.
  // Only the desiccation key is open above, so 3 is a valid code there but a problem for
  // staged_filling.
  const auto code_of = [&](std::string_view key, std::string_view meaning, bool open_above) {
    return paths.code(key, meaning, {"yes", "no"}, {kYes, kNo}, false, open_above);
  };
  if (const auto x = code_of("desiccation", "3-D desiccation of the surface", true)) {
    in.desiccation_code = *x;
  }
  if (const auto x = code_of("staged_filling", "staged filling on top", false)) {
    in.staged_filling_code = *x;
  }

  const NumberKey answers[] = {
      {"rate_tolerance", "ERROR, the rate tolerance of the time loop", Range::Positive},
      {"iteration_tolerance", "ERROR1, the convergence tolerance of the iteration",
       Range::Positive},
  };
  const char* const kAnswer = "desiccation_answer";
  // The records are joined in the order rate tolerance, iteration tolerance, code, each ended by a
  // newline. A bad answer leaves its record out, but it has also been reported, so parse_case
  // throws before such a text can be used.
  if (in.desiccation_code > kNo) {
    std::string typed;
    for (const NumberKey& key : answers) {
      if (const auto x = paths.number(key, true)) typed += number_text(*x) + "\n";
    }
    // The answer is not open above: it must be yes or no, so it cannot be another code that asks
    // the console again.
    if (const auto x = paths.code(kAnswer, "the desiccation code that replaces the one given",
                                  {"yes", "no"}, {kYes, kNo}, true)) {
      run_case.desiccation_answer = *x;
      typed += std::to_string(*x) + "\n";
    }
    run_case.console_answers = typed;
  } else {
    // Answers nobody asks for are reported instead of being silently ignored.
    for (std::string_view key : {answers[0].name, answers[1].name, std::string_view(kAnswer)}) {
      if (paths.has(key)) {
        paths.problem(key, ": is read only with a desiccation code of 3 or more, which asks for it");
      }
    }
  }
  paths.report_unknown({"desiccation", "staged_filling", "rate_tolerance", "iteration_tolerance",
                        "desiccation_answer"});
}

// The combinations the run would refuse after writing its echo: refused here,
// so that a case that cannot run writes nothing.
void refuse_impossible_paths(Section paths, const Case& run_case, bool continued) {
  const RunInputs& in = run_case.inputs;
  // The code the run ends up with is the one judged: 3 answered with 1 counts as yes. When the
  // answer was missing or bad it is still 0, which raises no second problem here.
  const std::int32_t desiccation =
      in.desiccation_code > kNo ? run_case.desiccation_answer : in.desiccation_code;
  if (desiccation == kYes) {
    paths.problem(in.desiccation_code > kNo ? "desiccation_answer" : "desiccation",
                  ": the desiccation path needs crust constants (shrinkage law and cracking "
                  "function), which this system fixes at zero: the run would refuse it");
  }
  // With an evaporating top the first message is enough, so the new-layer check is skipped.
  if (in.staged_filling_code == kYes && in.top_code == 1) {
    paths.problem("staged_filling",
                  ": staged filling needs a surcharged top; an evaporating top (top = "
                  "\"evaporation\") is refused with it");
  } else if (in.staged_filling_code == kYes && !continued) {
    // The system gives no filling stage, so the first one begins and ends at
    // the same time: a new layer would be a layer placed at once.
    paths.problem("staged_filling",
                  ": staged filling of a new layer needs a first filling stage, which this "
                  "system does not give (a new layer is placed at once with H0): the run would "
                  "refuse it; staged filling applies to a continued run");
  }
}

// The given profile of a continued run, from the bottom up.
void take_profile(std::vector<std::pair<double, double>> points, Section& continuation,
                  std::string_view key, Case& run_case) {
  // The checks come before the first push_back, so a refused profile leaves both vectors empty and
  // Case::continued() false. The order check below stops at the first pair that fails, and equal
  // elevations count as a failure.
  if (points.size() < 2 || points.size() > SLUROX_NODE_CAPACITY) {
    continuation.problem(key, " holds " + std::to_string(points.size()) +
                                  " pairs: a profile needs 2 to " +
                                  std::to_string(SLUROX_NODE_CAPACITY));
    return;
  }
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (!(points[i].first > points[i - 1].first)) {
      continuation.problem(key, ", pair " + std::to_string(i + 1) + ": elevation " +
                                    number_text(points[i].first) +
                                    " is not above the elevation " +
                                    number_text(points[i - 1].first) + " of pair " +
                                    std::to_string(i) +
                                    ": elevations must increase from the bottom up");
      return;
    }
  }
  for (const auto& [z, e] : points) {
    run_case.elevation.push_back(z);
    run_case.void_ratio.push_back(e);
  }
}

// A continued run: its column from `profile` or from the end of an earlier
// run's echo file (`continue_from`, a folder relative to the case file's).
// Returns the earlier run's stopping time, the default start of this one.
std::optional<double> read_continuation(Section continuation, const std::filesystem::path& base,
                                        Case& run_case) {
  const auto profile =
      continuation.pairs("profile", "the column from the bottom up: elevation, void ratio e");
  const auto from = continuation.text("continue_from", "folder of an earlier run");
  continuation.report_unknown({"profile", "continue_from"});
  // Both keys have been read by now, so a wrong type in either is reported along with the
  // conflict.
  if (continuation.has("profile") && continuation.has("continue_from")) {
    continuation.problem("continue_from",
                         ": give either profile or continue_from, not both");
    return std::nullopt;
  }
  if (!continuation.has("profile") && !continuation.has("continue_from")) {
    continuation.problem("profile", ": the section needs profile or continue_from");
    return std::nullopt;
  }
  // A profile key of the wrong shape is present but has no value; pairs() has already reported it,
  // so nothing is added.
  if (profile) take_profile(*profile, continuation, "profile", run_case);
  if (!from) return std::nullopt;

  // By the rules of std::filesystem, an absolute continue_from replaces the base folder instead of
  // being appended to it.
  const std::filesystem::path folder = base / *from;
  run_case.continued_from = folder;
  try {
    FinalColumn column = read_final_column(folder / "input");
    std::vector<std::pair<double, double>> points;
    // Indexing by elevation requires void_ratio to be at least as long.
    for (std::size_t i = 0; i < column.elevation.size(); ++i) {
      points.emplace_back(column.elevation[i], column.void_ratio[i]);
    }
    take_profile(std::move(points), continuation, "continue_from", run_case);
    return column.stopping_time;
  } catch (const std::runtime_error& error) {
    continuation.problem("continue_from", " = \"" + *from + "\": " + error.what());
  }
  return std::nullopt;
}

}  // namespace

Case parse_case(std::string_view toml_text, std::string_view source_name,
                const std::filesystem::path& base_folder) {
  Problems problems(source_name);
  toml::table root;
  try {
    root = toml::parse(toml_text, source_name);
  } catch (const toml::parse_error& error) {
    problems.at(error.source(), "not a valid TOML file: " + std::string(error.description()));
    throw CaseError(problems.take());
  }

  Case run_case;
  RunInputs& in = run_case.inputs;

  report_unknown_sections(root, problems);
  const std::size_t before_material = problems.count();
  read_material(section(root, "material", true, problems), in);
  // True when the material reader added no problem: the count before and after is compared because
  // unknown sections may have been reported already.
  const bool material_read = problems.count() == before_material;

  Section continuation = section(root, "continuation", false, problems);
  std::optional<double> earlier_stop;
  if (continuation.present()) earlier_stop = read_continuation(continuation, base_folder, run_case);
  // A [continuation] section makes a continued run even when its profile was
  // bad, so that H0 is not asked for in that case as well.
  const bool continued = continuation.present();
  // Asks the Case, not the section: after a refused profile the vectors are empty, and front() or
  // back() would be undefined. A column from 0.5 to 2.5 gives a height of 2.
  const double profile_height =
      run_case.continued() ? run_case.elevation.back() - run_case.elevation.front() : 0.0;
  read_layer(section(root, "layer", true, problems), continued, profile_height, in,
             material_read);

  read_boundaries(section(root, "boundaries", true, problems), in);
  // Must precede read_time, which lets an explicit start override it and checks the output times
  // against the result.
  if (earlier_stop) in.starting_time = *earlier_stop;
  read_time(section(root, "time", true, problems), in, problems);
  Section paths = section(root, "paths", false, problems);
  read_paths(paths, run_case);
  refuse_impossible_paths(paths, run_case, continued);

  // From here on the case is known to be free of reported problems, so a Case is returned complete
  // or not at all.
  if (problems.any()) throw CaseError(problems.take());

  if (run_case.continued()) {
    in.continue_code = 1;
    in.ND = static_cast<std::int32_t>(run_case.elevation.size());
  } else {
    in.continue_code = 2;
    in.ND = 0;
  }
  return run_case;
}

Case read_case_file(const std::filesystem::path& path) {
  // Binary mode hands the bytes to the TOML parser without line-end translation.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw CaseError({path.string() + ": cannot open the case file"});
  }
  std::ostringstream text;
  // Inserting an empty buffer sets the fail state of text, not of file, so an empty case file goes
  // on to the parser and is reported for its missing sections.
  text << file.rdbuf();
  if (file.bad()) throw CaseError({path.string() + ": cannot read the case file"});
  // For a bare file name parent_path() is empty, and continue_from is then relative to the working
  // directory.
  return parse_case(text.str(), path.string(), path.parent_path());
}

}  // namespace slurox::cli

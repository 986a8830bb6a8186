#pragma once
// The case file: a TOML text that describes one run in readable names, turned
// into the inputs of a session run.
//
//   [material]     A1 B1 Z1 C D GS GW       (all required)
//   [layer]        H0 ME                    (H0 optional on a continued run)
//   [boundaries]   top = "surcharge" | "evaporation" | code
//                  bottom = "impervious" | "pressure-head" | "pervious" | "velocity" | code
//   [time]         start max_step output = [...]
//   [paths]        desiccation staged_filling (default "no"), and the console
//                  answers of a desiccation code of 3 or more
//   [continuation] profile = [[elevation, void ratio], ...] | continue_from = "DIR"
//
// docs/case-file.md documents every key.
//
// Every problem found is reported, not only the first, each as
// "FILE:LINE:COLUMN: text" naming the key and what was expected.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "slurox/run.hpp"

namespace slurox::cli {

// A case file that cannot be run, with one line per problem.
class CaseError : public std::runtime_error {
 public:
  explicit CaseError(std::vector<std::string> problems);
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
};

struct Case {
  // The run's inputs; on a continued run their profile views are left empty
  // here and filled by run_inputs() from the vectors below.
  RunInputs inputs;
  // Given profile of a continued run, from the bottom up: elevations and void
  // ratios e (not divided by E0). Empty for a new uniform slurry.
  std::vector<double> elevation;
  std::vector<double> void_ratio;
  // What the run reads from its console (the tolerances and the new code that
  // a desiccation code above 2 asks for), one record per line; the program
  // feeds it as the session's console input, so a run never waits on a
  // terminal. Empty when the run asks nothing.
  std::string console_answers;
  // The code those answers give (1 yes, 2 no); 0 when the run asks nothing.
  std::int32_t desiccation_answer = 0;
  // The folder of the earlier run a continued run takes its column from;
  // empty for a profile given in the case.
  std::filesystem::path continued_from;

  bool continued() const { return !elevation.empty(); }
  // A copy of the inputs ready for Session::run; its profile views point into
  // this case, which must outlive the run.
  RunInputs run_inputs() const;
};

// Parses a case from its text; source_name prefixes every problem line, and
// continue_from folders are taken relative to base_folder.
Case parse_case(std::string_view toml_text, std::string_view source_name,
                const std::filesystem::path& base_folder = {});

// Reads and parses a case file; a file that cannot be read is a CaseError too.
Case read_case_file(const std::filesystem::path& path);

}  // namespace slurox::cli

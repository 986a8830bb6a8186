// Feeds any bytes to the case-file reader as the text of a case. A case it
// refuses is a CaseError, with its problems listed; anything else that leaves
// it (another exception, a sanitizer report, a crash) is a fault.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "slurox/case.hpp"

namespace {

// The one call of the reader: a case read from text, continue_from folders
// taken relative to `base`.
void read_case(std::string_view text, const std::filesystem::path& base) {
  try {
    (void)slurox::parse_case(text, "fuzz.toml", base);
  } catch (const slurox::CaseError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The folder of earlier runs, so that continue_from = "tailings_slurry"
  // reaches the reader of their echo files.
  static const std::filesystem::path earlier_runs = SLUROX_FUZZ_EARLIER_RUNS;
  read_case(std::string_view(reinterpret_cast<const char*>(data), size), earlier_runs);
  return 0;
}

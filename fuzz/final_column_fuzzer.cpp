// Feeds any bytes to the reader of an earlier run's echo file "input" as the
// file's text. A file that holds no complete final column, or one of whose
// records is no void ratio and elevation, is a std::runtime_error naming it;
// anything else (another exception, a sanitizer report, a crash) is a fault,
// and so is a column whose two lists differ in length.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "case_file/continuation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const slurox::case_file::FinalColumn column = slurox::case_file::parse_final_column(
        std::string_view(reinterpret_cast<const char*>(data), size), "input");
    if (column.elevation.size() != column.void_ratio.size()) __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}

#pragma once
// A case as the TOML table of its case file, both ways: the reader of a
// parsed table (parse_case is a parse and this), and the table of a case, which
// the reader reads back as the same case. A case with changes is the table of
// its base with some keys set, read again: every key of the case file can be
// changed, and a changed case is judged as a case file is.

#include <filesystem>
#include <string_view>

#include <toml++/toml.h>

#include "slurox/case.hpp"

namespace slurox::case_file {

// Reads a case from the table of a case file and checks it. Problems are
// placed at the source of the nodes they concern, in the file `name`; nodes
// made in memory have no place, and a problem of one is given none when name
// is empty too (its text then opens with "[section] key", as the check's).
// Throws CaseError with every problem.
Case read_case_table(const toml::table& root, std::string_view name,
                     const std::filesystem::path& base_folder);

// The table of a case file that reads back as c: its entries
// (case_entries.h) as the nodes of a table, the numbers kept exactly, as
// doubles and integers.
toml::table case_table(const Case& c);

}  // namespace slurox::case_file

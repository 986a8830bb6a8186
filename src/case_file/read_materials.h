#pragma once
// Reading the sections of a case of several materials: [water],
// [materials.NAME] with the inline tables of its laws, and [[deposit]]. The
// reader judges the form of the values (a law it knows, the keys of that law,
// numbers and arrays of numbers); check_case judges the values.

#include <toml++/toml.h>

#include "case_file/case_keys.h"
#include "slurox/case.hpp"

namespace slurox::case_file {

// Whether the file describes its soil as several materials.
bool has_materials_sections(const toml::table& root);

// [water] unit_weight, when the section is there.
void read_water(const toml::table& root, Problems& problems, Case& c);
void read_materials(const toml::table& root, Problems& problems, Case& c);
void read_deposit(const toml::table& root, Problems& problems, Case& c);

// The keys a filling stage takes for the material it places.
void read_stage_material(Section& s, FillingStage& stage);

}  // namespace slurox::case_file

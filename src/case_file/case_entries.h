#pragma once
// A case as the entries of the case file that reads back as it, in the order
// of the case file: the one mapping of a case to its keys. The canonical text
// of a case (case_toml) and its TOML table (case_table) are two ways of
// writing these entries down.

#include <cstdint>
#include <span>
#include <string_view>

#include "slurox/case.hpp"

namespace slurox::case_file {

// Where the entries of a case go, one at a time.
class CaseEntries {
 public:
  // The section [name]: the entries that follow are its keys.
  virtual void section(std::string_view name) = 0;
  // A new table of the array [[filling]]: the entries that follow are its keys.
  virtual void filling_stage() = 0;
  // A new table of the array [[loads]]: the entries that follow are its keys.
  virtual void load() = 0;
  virtual void number(std::string_view key, double x) = 0;
  virtual void integer(std::string_view key, std::int64_t n) = 0;
  virtual void word(std::string_view key, std::string_view w) = 0;
  virtual void boolean(std::string_view key, bool b) = 0;
  // An array of numbers: the output times.
  virtual void numbers(std::string_view key, std::span<const double> xs) = 0;
  // An array of [elevation, void ratio] pairs: a continued column.
  virtual void profile(std::string_view key, std::span<const ProfilePoint> points) = 0;
  // The section [materials.NAME] of a named material.
  virtual void material_section(std::string_view name) = 0;
  // An inline table, such as a law: the entries up to inline_end are its keys.
  virtual void inline_begin(std::string_view key) = 0;
  virtual void inline_end() = 0;
  // A new table of the array [[deposit]]: the entries that follow are its keys.
  virtual void deposit_layer() = 0;

 protected:
  ~CaseEntries() = default;
};

// Gives `out` every entry of the case file that reads back as c, section by
// section in the order of the case file: every value the reader fills, the
// loads of the chosen boundaries only (the run reads no other), the console's
// answers only with a code that asks for them, [numerics] only when it is not
// all defaults, and a continued column as its profile (the earlier run's
// folder is not read again). A code is its word when it has one, else its
// number: a case built in code may hold any number, and the reader judges it.
void write_case_entries(const Case& c, CaseEntries& out);

// The entries of a case of several materials: [water] (also for the one
// material form when it gives the unit weight there), [materials.NAME] and
// [[deposit]]; and the keys of the material a filling stage places.
void write_material_entries(const Case& c, CaseEntries& out);
void write_stage_material(const FillingStage& stage, CaseEntries& out);

}  // namespace slurox::case_file

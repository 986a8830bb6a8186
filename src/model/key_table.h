#pragma once
// The table of the keys of a case file, one entry a key: its section, its
// name, what it measures, what it allows and what it means, and for a plain
// number of a fixed section the number of the case it is. The reader lists
// a section's keys from it, the writer writes those numbers through it, the
// units of a sweep's columns and of the report come from it, and Python gets
// its names from it, so that a key added here is known to all of them.
//
// The keys of a fixed section ([material], [layer], ...) come first, then
// those of a table of an array ([[filling]], [[loads]], [[deposit]]), then
// those of a material ([materials.NAME] and the inline tables of its laws,
// whose section is the law: "compressibility", "permeability").

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "slurox/case.hpp"
#include "slurox/units.hpp"

namespace slurox::case_file {

// Where the keys of a section stand in a case file.
enum class KeyPlace {
  Section,      // a section of its own: [material]
  ArrayEntry,   // an entry of an array of tables: [[filling]]
  MaterialLaw,  // [materials.NAME] or the inline table of one of its laws
};

struct CaseKey {
  std::string_view section;
  std::string_view name;
  KeyPlace place;
  Quantity quantity;
  // The crust's b multiplies a stress: its unit is one over the quantity's.
  bool per_quantity;
  // What the value may be, in the words of the reader's problems.
  std::string allowed;
  std::string_view doc;
  // The number of the case the key is, for a plain number of a fixed
  // section; one function serves to read and to set it. Null for any other
  // key (a word, an optional number, a key of an entry of an array).
  double& (*number)(Case&) = nullptr;

  double number_of(const Case& c) const {
    // The accessor only reads here: the case is not changed through it.
    return number(const_cast<Case&>(c));
  }
};

// Every key, in the order above and, within a section, in the order the
// case file writes them.
std::span<const CaseKey> case_keys();

// The names of the keys of a section, in the order of the table: those the
// reader knows in it.
std::vector<std::string_view> key_names(std::string_view section);

// The entry of a key; null when the section has no such key.
const CaseKey* find_case_key(std::string_view section, std::string_view name);

// The quantity in a word: "length", "stress", "length/time", "-" ...
std::string_view quantity_word(Quantity quantity);

// The unit of a key's values in the case's units: "kPa", "1/kPa", "-".
std::string key_unit(const Units& units, const CaseKey& key);

}  // namespace slurox::case_file

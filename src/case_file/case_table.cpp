// The table of a case file that reads back as a given case.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "case_file/case_entries.h"
#include "case_file/case_table.h"

namespace slurox::case_file {

namespace {

// The entries as nodes of a table, every number kept as its double or integer.
class TableEntries final : public CaseEntries {
 public:
  void section(std::string_view name) override {
    // insert_or_assign replaces a section already written under this name, so its earlier keys are
    // lost. The nodes of the tree live on the heap, so current_ stays valid while later sections
    // are added.
    current_ = root_.insert_or_assign(name, toml::table{}).first->second.as_table();
  }
  void filling_stage() override {
    // as_array gives null while there is no such array, so the first stage creates it and a later
    // one is appended: two calls leave an array of two tables, in call order.
    toml::array* stages = root_["filling"].as_array();
    if (!stages) stages = root_.insert_or_assign("filling", toml::array{}).first->second.as_array();
    stages->push_back(toml::table{});
    current_ = stages->back().as_table();
  }
  void load() override {
    toml::array* loads = root_["loads"].as_array();
    if (!loads) loads = root_.insert_or_assign("loads", toml::array{}).first->second.as_array();
    loads->push_back(toml::table{});
    current_ = loads->back().as_table();
  }
  // Needs a section, stage, load, layer or material opened before it, since current_ starts null.
  // A key given twice in one table keeps its last value.
  void number(std::string_view key, double x) override { current_->insert_or_assign(key, x); }
  void integer(std::string_view key, std::int64_t n) override {
    current_->insert_or_assign(key, n);
  }
  void word(std::string_view key, std::string_view w) override {
    current_->insert_or_assign(key, std::string(w));
  }
  void boolean(std::string_view key, bool b) override { current_->insert_or_assign(key, b); }
  void numbers(std::string_view key, std::span<const double> xs) override {
    toml::array values;
    for (const double x : xs) values.push_back(x);
    current_->insert_or_assign(key, std::move(values));
  }
  void profile(std::string_view key, std::span<const ProfilePoint> points) override {
    toml::array pairs;
    // Each point becomes its own array, elevation first: points (0.0, 2.5) and (1.0, 2.1) give
    // [[0.0, 2.5], [1.0, 2.1]].
    for (const ProfilePoint& p : points) pairs.push_back(toml::array{p.elevation, p.void_ratio});
    current_->insert_or_assign(key, std::move(pairs));
  }

  void material_section(std::string_view name) override {
    // The shared parent table is looked up before it is made; assigning it afresh for every
    // material would drop those already written.
    toml::table* materials = root_["materials"].as_table();
    if (!materials) {
      materials = root_.insert_or_assign("materials", toml::table{}).first->second.as_table();
    }
    current_ = materials->insert_or_assign(name, toml::table{}).first->second.as_table();
  }
  void inline_begin(std::string_view key) override {
    // One pointer is saved, so an inline table must be ended before another begins.
    outer_ = current_;
    toml::table law;
    law.is_inline(true);
    current_ = current_->insert_or_assign(key, std::move(law)).first->second.as_table();
  }
  void inline_end() override { current_ = outer_; }
  void deposit_layer() override {
    toml::array* layers = root_["deposit"].as_array();
    if (!layers) layers = root_.insert_or_assign("deposit", toml::array{}).first->second.as_array();
    layers->push_back(toml::table{});
    current_ = layers->back().as_table();
  }

  // Call it last: it empties root_, while current_ still points at a node that now belongs to the
  // caller.
  toml::table take() { return std::move(root_); }

 private:
  toml::table root_;
  toml::table* current_ = nullptr;  // the section or stage being written
  toml::table* outer_ = nullptr;    // the table an inline table stands in
};

}  // namespace

toml::table case_table(const Case& c) {
  TableEntries table;
  write_case_entries(c, table);
  return table.take();
}

}  // namespace slurox::case_file

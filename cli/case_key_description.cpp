#include "cli/case_key_description.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "case_file/case_entries.h"
#include "cli/number_text.h"
#include "model/given_height.h"
#include "model/key_table.h"
#include "slurox/capacities.h"
#include "slurox/units.hpp"

namespace slurox::cli {
namespace {

using case_file::CaseKey;

// The entries of the canonical case file, each a line under its section.
class KeyLines final : public case_file::CaseEntries {
 public:
  KeyLines(std::ostream& out, const Case& c) : out_(out), case_(c) {}

  void section(std::string_view name) override { begin("[" + std::string(name) + "]", name); }
  void filling_stage() override { begin("[[filling]] " + std::to_string(++stages_), "filling"); }
  void load() override { begin("[[loads]] " + std::to_string(++loads_), "loads"); }
  void material_section(std::string_view name) override {
    begin("[materials." + std::string(name) + "]", "materials");
  }
  void deposit_layer() override { begin("[[deposit]] " + std::to_string(++layers_), "deposit"); }
  // The constants of a law are named by the law: compressibility.A.
  void inline_begin(std::string_view key) override { law_ = std::string(key); }
  void inline_end() override { law_.clear(); }

  void number(std::string_view key, double x) override {
    line(key, number_text(x) + unit_of_key(key) + height_note(key, x));
  }
  void integer(std::string_view key, std::int64_t n) override { line(key, std::to_string(n)); }
  void word(std::string_view key, std::string_view w) override { line(key, std::string(w)); }
  void boolean(std::string_view key, bool b) override { line(key, b ? "true" : "false"); }
  void numbers(std::string_view key, std::span<const double> xs) override {
    // A long list, of output times say, shows the table's worth and the count of the rest.
    std::string text;
    const std::size_t shown = std::min<std::size_t>(xs.size(), kTableCapacity);
    for (std::size_t i = 0; i < shown; ++i) text += (i ? ", " : "") + number_text(xs[i]);
    if (shown < xs.size()) text += ", and " + std::to_string(xs.size() - shown) + " more";
    line(key, "[" + text + "]" + unit_of_key(key));
  }
  void profile(std::string_view key, std::span<const ProfilePoint> points) override {
    if (points.empty()) return line(key, "(none)");
    const std::string length = unit_of(case_.units, Quantity::Length);
    if (key == "area") {
      std::string area;
      for (const ProfilePoint& p : points) {
        area += (area.empty() ? "" : ", ") + number_text(p.void_ratio) + " at " +
                number_text(p.elevation);
      }
      const std::string square = case_.units.declared() ? length + "2" : length + "^2";
      return line(key, area + " (plan area " + square + " at elevation " + length + ")");
    }
    const std::string from = case_.continued_from.empty()
                                 ? "as given"
                                 : "from the end of " + (case_.continued_from / "input").string();
    line(key, std::to_string(points.size()) + " points, elevation " +
                  number_text(points.front().elevation) + " to " +
                  number_text(points.back().elevation) + " " + length + " (bottom up, " + from +
                  "), void ratio " + number_text(points.front().void_ratio) + " at the bottom to " +
                  number_text(points.back().void_ratio) + " at the top");
  }

  // Ends the listing: a section it left for being all defaults or zero is
  // still what the run reads, so it is shown.
  void finish() {
    end_section();
    if (case_.numerics == Numerics{}) {
      begin("[numerics]", "numerics");
      word("scheme", scheme_word(case_.numerics.scheme));
      integer("elements", case_.numerics.elements);
      number("rtol", case_.numerics.rtol);
      number("atol", case_.numerics.atol);
      end_section();
    }
  }

 private:
  void begin(const std::string& header, std::string_view section) {
    end_section();
    out_ << header << "\n";
    section_ = std::string(section);
    given_.clear();
  }

  // The load a chosen boundary reads is left out of the case file when it is
  // zero: the run reads it all the same.
  void end_section() {
    if (section_ == "boundaries") {
      const Boundaries& b = case_.boundaries;
      const auto load = [&](bool read, std::string_view key, double value) {
        if (read && !given_.contains(std::string(key))) number(key, value);
      };
      load(b.top == TopBoundary::Surcharge, "surcharge", b.surcharge);
      load(b.top == TopBoundary::Evaporation, "evaporation_rate", b.evaporation_rate);
      load(b.bottom == BottomBoundary::PressureHead, "bottom_head", b.bottom_head);
      load(b.bottom == BottomBoundary::Velocity, "bottom_velocity", b.bottom_velocity);
    }
    section_.clear();
  }

  // An H0 of 0 is the file's leaving it out: the column is the profile's, or
  // starts empty and is filled.
  std::string height_note(std::string_view key, double x) const {
    if (section_ != "layer" || key != "H0" || x != 0.0) return "";
    if (case_.continued()) {
      return " (the height of the profile, " + number_text(case_file::given_height(case_)) + " " +
             unit_of(case_.units, Quantity::Length) + ")";
    }
    return case_.is_staged() ? " (the column starts empty and is filled)" : "";
  }

  std::string unit_of_key(std::string_view key) const {
    const CaseKey* entry = case_file::find_case_key(law_.empty() ? section_ : law_, key);
    return entry ? " " + case_file::key_unit(case_.units, *entry) : std::string();
  }

  void line(std::string_view key, const std::string& text) {
    given_.insert(std::string(key));
    const std::string name = law_.empty() ? std::string(key) : law_ + "." + std::string(key);
    out_ << "       " << name << std::string(name.size() < 20 ? 20 - name.size() : 1, ' ')
         << text << "\n";
  }

  std::ostream& out_;
  const Case& case_;
  std::string section_;  // of the table of keys: "material", "filling", "materials"
  std::string law_;      // the inline table being written, or empty
  std::set<std::string> given_;
  std::size_t stages_ = 0, loads_ = 0, layers_ = 0;
};

}  // namespace

void write_case_keys(std::ostream& out, const Case& c) {
  out << "The case's keys, section by section:\n";
  KeyLines lines(out, c);
  case_file::write_case_entries(c, lines);
  lines.finish();
}

}  // namespace slurox::cli

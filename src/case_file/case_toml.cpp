// A case written as the text of its case file, the canonical one: what the
// reader reads back into the same case, every number to its last bit. A
// binding turns a case into a dictionary through it, and a program writes
// the case it ran beside its results.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/number_text.h"
#include "case_file/case_entries.h"
#include "slurox/case.hpp"

namespace slurox::inline v1 {

namespace {

// The shortest text that reads back as the same double, as a TOML float: an
// integral value keeps a ".0" so that it stays a float ("10.0", not "10").
std::string float_text(double x) {
  std::string text = number_text(x);
  if (text.find_first_of(".eni") == std::string::npos) text += ".0";
  return text;
}

// The entries as lines of text, a blank line before each section but the
// first; a profile one point a line (it may hold 20000 of them).
class TextEntries final : public case_file::CaseEntries {
 public:
  void section(std::string_view name) override {
    if (!text_.empty()) text_ += '\n';
    text_ += "[" + std::string(name) + "]\n";
  }
  void filling_stage() override { text_ += "\n[[filling]]\n"; }
  void load() override { text_ += "\n[[loads]]\n"; }
  void number(std::string_view key, double x) override { line(key, float_text(x)); }
  void integer(std::string_view key, std::int64_t n) override { line(key, std::to_string(n)); }
  void word(std::string_view key, std::string_view w) override {
    line(key, "\"" + std::string(w) + "\"");
  }
  void boolean(std::string_view key, bool b) override { line(key, b ? "true" : "false"); }
  void numbers(std::string_view key, std::span<const double> xs) override {
    std::string value = "[";
    for (std::size_t i = 0; i < xs.size(); ++i) value += (i ? ", " : "") + float_text(xs[i]);
    line(key, value + "]");
  }
  void profile(std::string_view key, std::span<const ProfilePoint> points) override {
    text_ += std::string(key) + " = [\n";
    for (const ProfilePoint& point : points) {
      text_ += "  [" + float_text(point.elevation) + ", " + float_text(point.void_ratio) + "],\n";
    }
    text_ += "]\n";
  }

  void material_section(std::string_view name) override {
    section("materials." + bare_or_quoted(name));
  }
  void inline_begin(std::string_view key) override {
    inline_ = std::string(key) + " = {";
    inline_open_ = true;
    inline_first_ = true;
  }
  void inline_end() override {
    inline_open_ = false;
    text_ += inline_ + " }\n";
  }
  void deposit_layer() override { text_ += "\n[[deposit]]\n"; }

  std::string take() { return std::move(text_); }

 private:
  void line(std::string_view key, const std::string& value) {
    if (inline_open_) {
      inline_ += std::string(inline_first_ ? " " : ", ") + std::string(key) + " = " + value;
      inline_first_ = false;
      return;
    }
    text_ += std::string(key) + " = " + value + "\n";
  }

  // A name of letters, digits, _ and - stands bare in a TOML key; any other
  // is quoted, its quotes and backslashes escaped.
  static std::string bare_or_quoted(std::string_view name) {
    const bool bare = !name.empty() && name.find_first_not_of(
                                           "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                           "0123456789_-") == std::string_view::npos;
    if (bare) return std::string(name);
    std::string quoted = "\"";
    for (char ch : name) {
      if (ch == '"' || ch == '\\') quoted += '\\';
      quoted += ch;
    }
    return quoted + "\"";
  }

  std::string inline_;
  bool inline_open_ = false;
  bool inline_first_ = true;

  std::string text_;
};

}  // namespace

std::string case_toml(const Case& c) {
  TextEntries text;
  case_file::write_case_entries(c, text);
  return text.take();
}

}  // namespace slurox::inline v1

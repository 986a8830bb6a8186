// A case written as the text of its case file, the canonical one: what the
// reader reads back into the same case, every number to its last bit. A
// binding turns a case into a dictionary through it, and a program writes
// the case it ran beside its results.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "case/key_rules.h"
#include "slurox/case.hpp"

namespace slurox {

namespace {

using case_file::boundary_word;

// The shortest text that reads back as the same double, as a TOML float: an
// integral value keeps a ".0" so that it stays a float ("10.0", not "10").
std::string float_text(double x) {
  char buffer[40];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, x).ptr;
  std::string text(buffer, end);
  if (text.find_first_of(".eni") == std::string::npos) text += ".0";
  return text;
}

class Writer {
 public:
  void section(std::string_view name) {
    if (!text_.empty()) text_ += '\n';
    text_ += "[" + std::string(name) + "]\n";
  }
  void stage() {
    text_ += "\n[[filling]]\n";
  }
  void number(std::string_view key, double x) { line(key, float_text(x)); }
  void integer(std::string_view key, std::int64_t n) { line(key, std::to_string(n)); }
  void word(std::string_view key, std::string_view w) { line(key, "\"" + std::string(w) + "\""); }
  // A code of the case file: its word when it has one, else its number (a
  // case built in code may hold any number; the reader judges it).
  void code(std::string_view key, std::int32_t code, std::string_view w) {
    if (w == "unknown") {
      integer(key, code);
    } else {
      word(key, w);
    }
  }
  void line(std::string_view key, const std::string& value) {
    text_ += std::string(key) + " = " + value + "\n";
  }
  std::string& text() { return text_; }

 private:
  std::string text_;
};

// A boundary value the run reads is written when it is not zero: left out it
// reads as zero, and a zero given for a boundary that does not read it would
// be refused when the boundary changes.
bool worth_writing(double x) { return x != 0.0 || std::signbit(x); }

std::string_view yes_no(Desiccation d) {
  switch (d) {
    case Desiccation::Yes: return "yes";
    case Desiccation::No: return "no";
    case Desiccation::Ask: break;
  }
  return "unknown";
}

void write_paths(Writer& w, const Paths& p) {
  w.section("paths");
  const auto code = static_cast<std::int32_t>(p.desiccation);
  w.code("desiccation", code, yes_no(p.desiccation));
  // The answers are read only for a code that asks for them.
  if (code > 2 && p.answers) {
    w.number("rate_tolerance", p.answers->rate_tolerance);
    w.number("iteration_tolerance", p.answers->iteration_tolerance);
    w.code("desiccation_answer", static_cast<std::int32_t>(p.answers->desiccation),
           yes_no(p.answers->desiccation));
  }
  if (p.crust) {
    const Crust& k = *p.crust;
    w.section("crust");
    w.number("A2", k.A2);
    w.number("B2", k.B2);
    w.number("a", k.a);
    w.number("b", k.b);
    w.number("c", k.c);
    w.number("d", k.d);
    w.number("ETA", k.ETA);
    w.number("CV", k.CV);
  }
}

void write_filling(Writer& w, const std::vector<FillingStage>& filling) {
  for (const FillingStage& stage : filling) {
    w.stage();
    switch (stage.kind) {
      case FillingStage::Kind::Layer:
        w.number("at", stage.begin);
        w.number("height", stage.height);
        break;
      case FillingStage::Kind::Rate:
        w.number("begin", stage.begin);
        w.number("end", stage.end);
        w.number("rate", stage.rate);
        break;
      case FillingStage::Kind::Pause:
        w.number("begin", stage.begin);
        w.number("end", stage.end);
        break;
    }
  }
}

void write_numerics(Writer& w, const Numerics& n) {
  if (n == Numerics{}) return;
  w.section("numerics");
  w.word("scheme", n.scheme == Scheme::Legacy ? "legacy" : "adaptive");
  w.integer("elements", n.elements);
  w.number("rtol", n.rtol);
  w.number("atol", n.atol);
}

// One point a line: a profile may hold 20000 of them.
void write_profile(Writer& w, const std::vector<ProfilePoint>& profile) {
  if (profile.empty()) return;
  w.section("continuation");
  std::string& text = w.text();
  text += "profile = [\n";
  for (const ProfilePoint& point : profile) {
    text += "  [" + float_text(point.elevation) + ", " + float_text(point.void_ratio) + "],\n";
  }
  text += "]\n";
}

}  // namespace

std::string case_toml(const Case& c) {
  Writer w;
  w.section("material");
  const Material& m = c.material;
  w.number("A1", m.A1);
  w.number("B1", m.B1);
  w.number("Z1", m.Z1);
  w.number("C", m.C);
  w.number("D", m.D);
  w.number("GS", m.GS);
  w.number("GW", m.GW);

  w.section("layer");
  w.number("H0", c.layer.H0);
  w.number("ME", c.layer.ME);

  w.section("boundaries");
  const Boundaries& b = c.boundaries;
  w.code("top", static_cast<std::int32_t>(b.top), boundary_word(b.top));
  w.code("bottom", static_cast<std::int32_t>(b.bottom), boundary_word(b.bottom));
  if (b.top == TopBoundary::Surcharge && worth_writing(b.surcharge)) {
    w.number("surcharge", b.surcharge);
  }
  if (b.top == TopBoundary::Evaporation && worth_writing(b.evaporation_rate)) {
    w.number("evaporation_rate", b.evaporation_rate);
  }
  if (b.bottom == BottomBoundary::PressureHead && worth_writing(b.bottom_head)) {
    w.number("bottom_head", b.bottom_head);
  }
  if (b.bottom == BottomBoundary::Velocity && worth_writing(b.bottom_velocity)) {
    w.number("bottom_velocity", b.bottom_velocity);
  }

  w.section("time");
  const Times& t = c.times;
  w.number("start", t.start);
  w.number("max_step", t.max_step);
  std::string output = "[";
  for (std::size_t i = 0; i < t.output.size(); ++i) {
    output += (i ? ", " : "") + float_text(t.output[i]);
  }
  w.line("output", output + "]");
  w.integer("max_steps", t.max_steps);

  write_filling(w, c.filling);
  write_paths(w, c.paths);
  write_numerics(w, c.numerics);
  write_profile(w, c.profile);
  return std::move(w.text());
}

}  // namespace slurox

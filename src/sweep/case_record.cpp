/*
 * Turns the outcome of one case into a single line of JSON, reads such a line back, and can run a
 * case straight from its text to that line. Writer and reader take the series vectors from one
 * shared list of names, while the scalar keys are spelled out in both and must be changed
 * together. Reading fills local objects first, so a refused line leaves the caller's row and
 * series as they were.
 */
#include "sweep/case_record.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "slurox/case.hpp"

namespace slurox::sweeping {

namespace {

using nlohmann::json;

// JSON has no infinities or NaN: those travel as words, every other number
// in the shortest text that reads back as the same double.
json number(double x) {
  if (std::isfinite(x)) return x;
  // NaN has to be tested before the sign: it compares false with 0 and would otherwise be written
  // as "-inf".
  if (std::isnan(x)) return "nan";
  return x > 0 ? "inf" : "-inf";
}

// The inverse of number(). An unknown word is thrown as a json exception, the same family that get
// throws for a value that is neither number nor text, so read_case_record has one kind of failure
// to catch.
double number_of(const json& j) {
  if (j.is_number()) return j.get<double>();
  const std::string word = j.get<std::string>();
  if (word == "inf") return std::numeric_limits<double>::infinity();
  if (word == "-inf") return -std::numeric_limits<double>::infinity();
  if (word == "nan") return std::numeric_limits<double>::quiet_NaN();
  throw json::type_error::create(302, "not a number: " + word, nullptr);
}

json numbers(const std::vector<double>& values) {
  json array = json::array();
  for (const double x : values) array.push_back(number(x));
  return array;
}

std::vector<double> numbers_of(const json& j) {
  std::vector<double> values;
  values.reserve(j.size());
  for (const json& x : j) values.push_back(number_of(x));
  return values;
}

// An empty value is written as null rather than left out, because the reader looks up each scalar
// key with at() and refuses a line that lacks one.
template <typename T>
json optional(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

template <typename T>
std::optional<T> optional_of(const json& j) {
  return j.is_null() ? std::nullopt : std::optional<T>(j.get<T>());
}

// The members of a series, each with its vector.
template <typename Series, typename Visit>
void each_series(Series& s, Visit visit) {
  // Series is deduced const for writing and mutable for reading, so a vector added here is both
  // written and read back.
  visit("time", s.time);
  visit("height", s.height);
  visit("settlement", s.settlement);
  visit("top_outflow", s.top_outflow);
  visit("bottom_outflow", s.bottom_outflow);
  visit("base_excess_pore_pressure", s.base_excess_pore_pressure);
  visit("void_ratio_profiles", s.void_ratio_profiles);
  visit("effective_stress_profiles", s.effective_stress_profiles);
  visit("excess_pore_pressure_profiles", s.excess_pore_pressure_profiles);
}

}  // namespace

std::string case_record(const SweepRow& row, const CaseSeries* series) {
  json j;
  j["ending"] = row.ending;
  j["status"] = row.status;
  j["message"] = row.message;
  j["scheme"] = row.scheme;
  j["final_time"] = optional(row.final_time);
  j["final_height"] = optional(row.final_height);
  j["steady_state_height"] = optional(row.steady_state_height);
  j["solids_height"] = optional(row.solids_height);
  j["top_outflow"] = optional(row.top_outflow);
  j["bottom_outflow"] = optional(row.bottom_outflow);
  j["water_balance_error"] = optional(row.water_balance_error);
  j["steps"] = optional(row.steps);
  j["solves"] = optional(row.solves);
  j["unwritten"] = row.unwritten;
  if (series) {
    json s;
    each_series(*series, [&s](const char* name, const std::vector<double>& values) {
      s[name] = numbers(values);
    });
    s["at_rest"] = series->at_rest;
    j["series"] = std::move(s);
  }
  // Text that is not valid UTF-8 (a message quoting a file's bytes) is
  // replaced, not refused.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool read_case_record(std::string_view line, SweepRow& row, CaseSeries& series) {
  try {
    const json j = json::parse(line);
    SweepRow read;
    read.ending = j.at("ending").get<std::string>();
    read.status = j.at("status").get<std::int32_t>();
    read.message = j.at("message").get<std::string>();
    read.scheme = j.at("scheme").get<std::string>();
    read.final_time = optional_of<double>(j.at("final_time"));
    read.final_height = optional_of<double>(j.at("final_height"));
    read.steady_state_height = optional_of<double>(j.at("steady_state_height"));
    read.solids_height = optional_of<double>(j.at("solids_height"));
    read.top_outflow = optional_of<double>(j.at("top_outflow"));
    read.bottom_outflow = optional_of<double>(j.at("bottom_outflow"));
    read.water_balance_error = optional_of<double>(j.at("water_balance_error"));
    read.steps = optional_of<std::int32_t>(j.at("steps"));
    read.solves = optional_of<std::int32_t>(j.at("solves"));
    read.unwritten = j.at("unwritten").get<std::string>();
    CaseSeries kept;
    // A record without this key is valid and gives a default series, which replaces whatever the
    // caller's held.
    if (const auto s = j.find("series"); s != j.end()) {
      each_series(kept, [&s](const char* name, std::vector<double>& values) {
        values = numbers_of(s->at(name));
      });
      kept.at_rest = s->at("at_rest").get<bool>();
      const std::size_t times = kept.time.size();
      bool fits = true;
      each_series(kept, [&](const char*, const std::vector<double>& values) {
        // The visitor gets references to kept's own members, so the address tells a profile from a
        // plain series. With 3 times, height needs 3 values, and a profile either none or 3 *
        // kProfilePoints.
        const bool profile = &values == &kept.void_ratio_profiles ||
                             &values == &kept.effective_stress_profiles ||
                             &values == &kept.excess_pore_pressure_profiles;
        if (profile ? !values.empty() && values.size() != times * kProfilePoints
                    : values.size() != times) {
          fits = false;
        }
      });
      if (!fits) return false;
    }
    row = std::move(read);
    series = std::move(kept);
    return true;
  } catch (const json::exception&) {
    // Malformed text, a missing key and a wrong type all end here; other exceptions, such as a
    // failed allocation, pass to the caller.
    return false;
  }
}

std::string run_case_record(std::string_view case_text, bool series, bool profiles) {
  CaseSeries kept;
  SweepRow row;
  try {
    const Case c = parse_case(case_text, "case");
    row = run_sweep_case(c, sweep_run_options(), nullptr, series ? &kept : nullptr, nullptr,
                         profiles);
  } catch (const CaseError& error) {
    // A refused case still yields a record, carrying the first listed problem or, when none is
    // listed, the exception's own message.
    row = refused_row(error.problems().empty() ? error.what() : error.problems().front().text);
  }
  return case_record(row, series ? &kept : nullptr);
}

}  // namespace slurox::sweeping

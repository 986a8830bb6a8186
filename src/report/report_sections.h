#pragma once
// The sections of a run's report, and the page they are written on: its
// headings, paragraphs, tables and figures, every text escaped.

#include <sstream>
#include <string>
#include <vector>

#include "report/svg_chart.h"
#include "slurox/case.hpp"
#include "slurox/result.hpp"
#include "slurox/units.hpp"

namespace slurox::report {

class Page {
 public:
  Page(const Case& c, const Result& r);

  const Case& run_case() const { return c_; }
  const Result& result() const { return r_; }
  const Units& units() const { return units_; }

  void heading(const std::string& text);
  void paragraph(const std::string& text);
  void note(const std::string& text);  // set off: a warning, an ending that is not sound
  void table(const std::vector<std::string>& header,
             const std::vector<std::vector<std::string>>& rows);
  void figure(Chart chart, int width = 640, int height = 400);
  void preformatted(const std::string& text);

  // A figure with its unit ("4.9994 m"); a dimensionless one bare.
  std::string with(double x, Quantity q) const;
  // "name (unit)".
  std::string label(const std::string& name, Quantity q) const;

  static std::string anchor(const std::string& text);
  const std::vector<std::string>& sections() const { return sections_; }
  std::string body() const;

 private:
  const Case& c_;
  const Result& r_;
  Units units_;
  std::ostringstream out_;
  std::vector<std::string> sections_;
  int figures_ = 0;
};

// The whole page: its title, the version and the units in words, a list of
// its sections linked, then the sections.
std::string page_html(const Page& page, const std::string& title, const std::string& units);

void write_summary_section(Page& page);
void write_case_section(Page& page);
// Parts of the case section: a case of several materials' laws and deposit,
// the loads of the top in time, and a pond's climate.
void write_materials_part(Page& page);
void write_loads_part(Page& page);
void write_climate_part(Page& page);
void write_water_balance_section(Page& page);
void write_settlement_section(Page& page);
void write_profile_section(Page& page);
void write_base_pressure_section(Page& page);
void write_accuracy_section(Page& page);
// A pond's periods: nothing without [pond] or periods.
void write_pond_section(Page& page);
void write_case_file_section(Page& page, const std::string& case_text);

}  // namespace slurox::report

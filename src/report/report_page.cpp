// The page of a run's report: its sections in the order a reader takes
// them in, each a function of the case and the result.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "report/html_text.h"
#include "report/report_sections.h"
#include "report/svg_chart.h"
#include "slurox/report.hpp"
#include "slurox/units.hpp"
#include "slurox/version.h"

namespace slurox::report {
namespace {

std::string version_text() {
  const Version v = version();
  return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

// The style is written into the page itself, so the report needs no stylesheet beside it. The
// classes "n" and "note" are the ones table() and note() write, and must be renamed together with
// them.
constexpr const char* kStyle =
    "body{font-family:sans-serif;max-width:1100px;margin:2em auto;padding:0 1em;color:#222}"
    "h1{font-size:1.6em}h2{font-size:1.25em;border-bottom:1px solid #ccc;padding-bottom:.2em;"
    "margin-top:1.6em}table{border-collapse:collapse;margin:.5em 0}"
    "td,th{border:1px solid #ccc;padding:.2em .6em;text-align:left;vertical-align:top}"
    "th{background:#f2f2f2}td.n{text-align:right;font-variant-numeric:tabular-nums}"
    "figure{display:inline-block;margin:.5em 1em .5em 0}pre{background:#f6f6f6;padding:.8em;"
    "overflow-x:auto;font-size:.85em}.note{color:#a33}@media print{h2{break-after:avoid}"
    "figure{break-inside:avoid}}";

}  // namespace

Page::Page(const Case& c, const Result& r) : c_(c), r_(r), units_(c.units) {}

// The id and the link to it are both made by anchor() from the same text, here and in page_html.
// Two headings of one page must therefore differ in their letters or digits, or they would share
// an id.
void Page::heading(const std::string& text) {
  out_ << "<h2 id=\"" << html_escape(anchor(text)) << "\">" << html_escape(text) << "</h2>\n";
  sections_.push_back(text);
}

void Page::paragraph(const std::string& text) { out_ << "<p>" << html_escape(text) << "</p>\n"; }

void Page::note(const std::string& text) {
  out_ << "<p class=\"note\">" << html_escape(text) << "</p>\n";
}

// Cells are escaped here, so callers pass plain text and not markup. Rows are written at their own
// length, without a check against the header.
void Page::table(const std::vector<std::string>& header,
                 const std::vector<std::vector<std::string>>& rows) {
  out_ << "<table>\n<tr>";
  for (const std::string& h : header) out_ << "<th>" << html_escape(h) << "</th>";
  out_ << "</tr>\n";
  for (const auto& row : rows) {
    out_ << "<tr>";
    for (std::size_t k = 0; k < row.size(); ++k) {
      // The first column names, the others hold figures.
      out_ << (k == 0 ? "<td>" : "<td class=\"n\">") << html_escape(row[k]) << "</td>";
    }
    out_ << "</tr>\n";
  }
  out_ << "</table>\n";
}

// The page numbers its figures from figure-1 and overwrites the id, which is why callers leave it
// empty. The chart is a copy, so the caller's own stays as it was.
void Page::figure(Chart chart, int width, int height) {
  chart.id = "figure-" + std::to_string(++figures_);
  out_ << "<figure>\n" << svg_chart(chart, width, height) << "</figure>\n";
}

void Page::preformatted(const std::string& text) {
  out_ << "<pre>" << html_escape(text) << "</pre>\n";
}

std::string Page::with(double x, Quantity q) const {
  if (q == Quantity::Dimensionless) return figure_text(x);
  return figure_text(x) + " " + unit_of(units_, q);
}

std::string Page::label(const std::string& name, Quantity q) const {
  return with_unit(name, units_, q);
}

// Lower-cases letters and digits and turns each run of other characters into one hyphen, with none
// in front: "Water balance" becomes "water-balance". The casts to unsigned char are needed because
// isalnum and tolower are undefined for negative values, which bytes beyond ASCII may be.
std::string Page::anchor(const std::string& text) {
  std::string a;
  for (const char ch : text) {
    if (std::isalnum(static_cast<unsigned char>(ch))) {
      a += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    } else if (!a.empty() && a.back() != '-') {
      a += '-';
    }
  }
  return a;
}

std::string Page::body() const { return out_.str(); }

// Call it once the sections are written, since the links come from the headings recorded so far.
// The body goes in as it is, because its text was escaped as it was added; escaping it again would
// show the tags.
std::string page_html(const Page& page, const std::string& title, const std::string& units) {
  std::ostringstream html;
  html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
       << "<title>" << html_escape(title) << "</title>\n<style>" << kStyle
       << "</style>\n</head>\n<body>\n<h1>" << html_escape(title) << "</h1>\n"
       << "<p>Made by slurox " << version_text() << ". Units: " << html_escape(units)
       << ".</p>\n<nav><p>";
  const std::vector<std::string>& sections = page.sections();
  for (std::size_t k = 0; k < sections.size(); ++k) {
    html << (k ? " · " : "") << "<a href=\"#" << html_escape(Page::anchor(sections[k])) << "\">"
         << html_escape(sections[k]) << "</a>";
  }
  html << "</p></nav>\n" << page.body() << "</body>\n</html>\n";
  return html.str();
}

}  // namespace slurox::report

namespace slurox::inline v1 {

// The order of the calls is the order of both the sections and the links. Without a case text the
// last section shows the case written out as TOML.
std::string report_html(const Case& c, const Result& r, std::string_view case_text,
                        std::string_view title) {
  using namespace report;
  Page page(c, r);
  const std::string shown_title =
      title.empty() ? std::string("slurox run") : "slurox run: " + std::string(title);
  write_summary_section(page);
  write_case_section(page);
  write_water_balance_section(page);
  write_settlement_section(page);
  write_profile_section(page);
  write_base_pressure_section(page);
  write_pond_section(page);
  write_accuracy_section(page);
  write_case_file_section(page, case_text.empty() ? case_toml(c) : std::string(case_text));
  return page_html(page, shown_title, units_text(c.units));
}

bool write_report(const std::filesystem::path& file, const Case& c, const Result& r,
                  std::string_view case_text, std::string_view title) {
  // The page is built before the file is opened, so an exception while building leaves an existing
  // report untouched.
  const std::string html = report_html(c, r, case_text, title);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << html;
  // Closing flushes the buffer, so a write that fails only then still makes the result false. So
  // does a file that could not be opened.
  out.close();
  return out.good();
}

}  // namespace slurox::inline v1

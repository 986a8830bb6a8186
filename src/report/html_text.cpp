/*
 * Escapes page text byte by byte, which leaves UTF-8 sequences whole because the replaced
 * characters are all ASCII, and formats numbers after setting NaN and the infinities apart as
 * words or a dash.
 */
#include "report/html_text.h"

#include <cmath>
#include <cstdio>

namespace slurox::report {

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string figure_text(double x) {
  if (std::isnan(x)) return "-";
  if (std::isinf(x)) return x > 0 ? "infinity" : "-infinity";
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", x);
  return text;
}

}  // namespace slurox::report

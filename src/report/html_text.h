#pragma once
// Text for an HTML page: escaped so that no case text or label can open a
// tag, and numbers in the few digits a reader takes in.

#include <string>
#include <string_view>

namespace slurox::report {

// &, <, >, " and ' as entities; every other byte as it is (UTF-8 passes).
std::string html_escape(std::string_view text);

// Six significant digits ("6210", "4.9994", "1.2e-05"); "-" for a value the
// run does not give (NaN).
std::string figure_text(double x);

}  // namespace slurox::report

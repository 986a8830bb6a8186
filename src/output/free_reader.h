#pragma once
// Free-form reading of the console: one value per read.
//
// A read takes the next line of the stream that is not blank; the line must
// hold one number, surrounded by blanks or tabs if the writer likes, and the
// whole line is consumed whatever it holds. A real may be written in fixed
// notation (12, -0.5, .25, 3.) or with an exponent introduced by E, e, D or d
// (1.5E-3, 2d4, 1e+02). An integer is an optional sign and decimal digits.
//
// The result is empty at the end of the input, when the line holds anything
// other than one number (a text, two numbers, a real where an integer is
// read), and when the number does not fit its type; the line is consumed
// then too, so a caller that reads again starts on the next line.

#include <cstdint>
#include <iosfwd>
#include <optional>

namespace slurox::output {

std::optional<double> read_free_real(std::istream& in);
std::optional<std::int32_t> read_free_integer(std::istream& in);

}  // namespace slurox::output

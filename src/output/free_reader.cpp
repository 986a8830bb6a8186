#include "output/free_reader.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <istream>
#include <string>
#include <string_view>
#include <system_error>

namespace slurox::output {

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The next line that holds anything but blanks, with its blanks trimmed;
// empty at the end of the input. A CR before the LF counts as a blank.
std::optional<std::string_view> next_item(std::istream& in, std::string& line) {
  while (std::getline(in, line)) {
    const std::string_view text(line);
    std::size_t first = 0;
    while (first < text.size() && is_blank(text[first])) ++first;
    if (first == text.size()) continue;
    std::size_t last = text.size();
    while (is_blank(text[last - 1])) --last;
    return text.substr(first, last - first);
  }
  return std::nullopt;
}

// Length of an optional sign and a run of digits at the start of text, or 0
// when no digit follows the sign.
std::size_t signed_digits(std::string_view text) {
  std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  const std::size_t digits_from = i;
  while (i < text.size() && is_digit(text[i])) ++i;
  return i == digits_from ? 0 : i;
}

}  // namespace

std::optional<double> read_free_real(std::istream& in) {
  std::string line;
  const auto item = next_item(in, line);
  if (!item) return std::nullopt;
  const std::string_view text = *item;

  // Checked by hand, then converted: from_chars alone would also take "inf",
  // "nan" and hexadecimal forms, which no dialogue value is written in.
  constexpr std::size_t kLongest = 64;
  if (text.size() > kLongest) return std::nullopt;
  std::array<char, kLongest> copy{};
  std::size_t n = 0;
  std::size_t i = 0;
  if (text[i] == '+') {
    ++i;  // from_chars takes no plus sign
  } else if (text[i] == '-') {
    copy[n++] = text[i++];
  }
  std::size_t mantissa_digits = 0;
  auto copy_digits = [&]() {
    while (i < text.size() && is_digit(text[i])) {
      copy[n++] = text[i++];
      ++mantissa_digits;
    }
  };
  copy_digits();
  if (i < text.size() && text[i] == '.') {
    copy[n++] = text[i++];
    copy_digits();
  }
  if (mantissa_digits == 0) return std::nullopt;
  if (i < text.size()) {
    const char letter = text[i];
    if (letter != 'E' && letter != 'e' && letter != 'D' && letter != 'd') return std::nullopt;
    ++i;
    const std::size_t exponent = signed_digits(text.substr(i));
    if (exponent == 0 || i + exponent != text.size()) return std::nullopt;
    copy[n++] = 'e';
    while (i < text.size()) copy[n++] = text[i++];
  }

  double value = 0.0;
  const auto [end, error] = std::from_chars(copy.data(), copy.data() + n, value);
  if (error != std::errc() || end != copy.data() + n) return std::nullopt;
  return value;
}

std::optional<std::int32_t> read_free_integer(std::istream& in) {
  std::string line;
  const auto item = next_item(in, line);
  if (!item) return std::nullopt;
  std::string_view text = *item;
  if (signed_digits(text) != text.size()) return std::nullopt;
  if (text[0] == '+') text.remove_prefix(1);

  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace slurox::output

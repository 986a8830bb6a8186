#pragma once
// The one writer of every text record: console lines, the echo file and the
// result files.
//
// A formatted record follows a field list written in the classic notation,
// parsed at compile time:
//
//   constexpr FieldList kConstants{"(' ',G10.5,' ',F10.4,'\tA1,B1,C,D,Z1')"};
//   write_record(out, kConstants, {A1, B1});
//
// Elements: Iw, Fw.d, Ew.d, Gw.d, nX, 'literal' (a tab is byte 9), and a
// repeat count before a numeric field (6E12.4). When the values outnumber the
// numeric fields the list is taken again from its start on a new record; when
// they run out, output stops before the first numeric field without a value.
//
// A free-form record begins with one blank; texts follow directly, a text
// after a number gets one blank; integers are I12; reals take 24 columns with
// 15 significant digits. Records are never wrapped.
//
// Every record ends with CR LF on every platform. Nothing here allocates. A
// stream without a buffer (a run without a console) keeps nothing, so its
// records are not even formed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string_view>

namespace slurox::output {

enum class FieldKind : std::uint8_t { Integer, Fixed, Exponent, General, Blanks, Literal };

struct Field {
  FieldKind kind = FieldKind::Literal;
  int width = 0;           // w, or the count of blanks of nX
  int digits = 0;          // d
  std::string_view text;   // the characters of a literal

  constexpr bool numeric() const {
    return kind != FieldKind::Blanks && kind != FieldKind::Literal;
  }
};

class FieldList {
 public:
  static constexpr std::size_t kMaxFields = 32;

  // Parses "(...)" at compile time; a malformed list does not compile.
  consteval FieldList(const char* notation);  // NOLINT: implicit by design

  constexpr std::span<const Field> fields() const { return {fields_.data(), count_}; }

 private:
  std::array<Field, kMaxFields> fields_{};
  std::size_t count_ = 0;
};

// A number written into a numeric field of a formatted record.
class Value {
 public:
  constexpr Value(std::int32_t integer) : is_integer_(true), integer_(integer) {}  // NOLINT
  constexpr Value(double real) : real_(real) {}                                  // NOLINT
  constexpr bool is_integer() const { return is_integer_; }
  constexpr std::int32_t integer() const { return integer_; }
  constexpr double real() const { return real_; }

 private:
  bool is_integer_ = false;
  std::int32_t integer_ = 0;
  double real_ = 0.0;
};

void write_record(std::ostream& out, const FieldList& layout, std::span<const Value> values);
inline void write_record(std::ostream& out, const FieldList& layout,
                         std::initializer_list<Value> values) {
  write_record(out, layout, std::span<const Value>(values.begin(), values.size()));
}

// An item of a free-form record: a text, a 32-bit integer or a real.
class FreeItem {
 public:
  enum class Kind : std::uint8_t { Text, Integer, Real };
  constexpr FreeItem(std::string_view text) : kind_(Kind::Text), text_(text) {}  // NOLINT
  constexpr FreeItem(const char* text) : kind_(Kind::Text), text_(text) {}       // NOLINT
  constexpr FreeItem(std::int32_t integer) : kind_(Kind::Integer), integer_(integer) {}  // NOLINT
  constexpr FreeItem(double real) : kind_(Kind::Real), real_(real) {}           // NOLINT
  constexpr Kind kind() const { return kind_; }
  constexpr std::string_view text() const { return text_; }
  constexpr std::int32_t integer() const { return integer_; }
  constexpr double real() const { return real_; }

 private:
  Kind kind_;
  std::string_view text_;
  std::int32_t integer_ = 0;
  double real_ = 0.0;
};

void write_free(std::ostream& out, std::span<const FreeItem> items);
inline void write_free(std::ostream& out, std::initializer_list<FreeItem> items) {
  write_free(out, std::span<const FreeItem>(items.begin(), items.size()));
}

// ---- compile-time parsing of a field list ---------------------------------

namespace detail {
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
// Reached only when a field list is malformed; a throw in a consteval
// context stops the compilation at the offending list.
[[noreturn]] inline void malformed_field_list() {
  throw std::logic_error("malformed field list");
}
}  // namespace detail

consteval FieldList::FieldList(const char* notation) {
  const std::string_view s(notation);
  std::size_t i = 0;
  auto number = [&]() {
    if (i >= s.size() || !detail::is_digit(s[i])) detail::malformed_field_list();
    int n = 0;
    while (i < s.size() && detail::is_digit(s[i])) n = n * 10 + (s[i++] - '0');
    return n;
  };
  auto add = [&](Field field) {
    if (count_ == kMaxFields) detail::malformed_field_list();
    fields_[count_++] = field;
  };
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') detail::malformed_field_list();
  i = 1;
  const std::size_t end = s.size() - 1;
  while (i < end) {
    if (s[i] == '\'') {
      const std::size_t start = ++i;
      while (i < end && s[i] != '\'') ++i;
      if (i >= end) detail::malformed_field_list();
      add(Field{FieldKind::Literal, 0, 0, s.substr(start, i - start)});
      ++i;
    } else {
      int repeat = 1;
      if (detail::is_digit(s[i])) repeat = number();
      if (i >= end) detail::malformed_field_list();
      const char letter = s[i++];
      if (letter == 'X') {
        add(Field{FieldKind::Blanks, repeat, 0, {}});
      } else {
        FieldKind kind{};
        switch (letter) {
          case 'I': kind = FieldKind::Integer; break;
          case 'F': kind = FieldKind::Fixed; break;
          case 'E': kind = FieldKind::Exponent; break;
          case 'G': kind = FieldKind::General; break;
          default: detail::malformed_field_list();
        }
        const int width = number();
        int digits = 0;
        if (kind != FieldKind::Integer) {
          if (i >= end || s[i] != '.') detail::malformed_field_list();
          ++i;
          digits = number();
        }
        for (int r = 0; r < repeat; ++r) add(Field{kind, width, digits, {}});
      }
    }
    if (i < end) {
      if (s[i] != ',') detail::malformed_field_list();
      ++i;
    }
  }
}

}  // namespace slurox::output

#include "output/record_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace slurox::output {

namespace {

constexpr std::string_view kEndOfRecord = "\r\n";

// Collects one record in fixed storage and hands it to the stream in large
// pieces; a record longer than the storage is passed on in several pieces.
class RecordBuffer {
 public:
  explicit RecordBuffer(std::ostream& out) : out_(out) {}
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;
  ~RecordBuffer() { flush(); }

  void append(std::string_view text) {
    for (char c : text) put(c);
  }
  void blanks(int count) {
    for (int i = 0; i < count; ++i) put(' ');
  }
  // Right-justifies text in width columns; asterisks when it does not fit.
  void field(int width, std::string_view text) {
    if (width < 0) width = 0;
    if (text.size() > static_cast<std::size_t>(width)) {
      for (int i = 0; i < width; ++i) put('*');
      return;
    }
    blanks(width - static_cast<int>(text.size()));
    append(text);
  }
  void end_record() {
    append(kEndOfRecord);
    flush();
  }

 private:
  void put(char c) {
    if (used_ == storage_.size()) flush();
    storage_[used_++] = c;
  }
  void flush() {
    if (used_ == 0) return;
    out_.write(storage_.data(), static_cast<std::streamsize>(used_));
    used_ = 0;
  }

  std::ostream& out_;
  std::array<char, 512> storage_{};
  std::size_t used_ = 0;
};

// Small fixed text for one field; no field of the system is wider than this.
class FieldText {
 public:
  static constexpr std::size_t kCapacity = 400;
  void push(char c) {
    if (size_ < kCapacity) text_[size_++] = c;
  }
  void push(std::string_view s) {
    for (char c : s) push(c);
  }
  std::string_view view() const { return {text_.data(), size_}; }

 private:
  std::array<char, kCapacity> text_{};
  std::size_t size_ = 0;
};

std::string_view non_finite_text(double x) {
  if (std::isnan(x)) return "NaN";
  return x < 0.0 ? "-Inf" : "Inf";
}

// Decimal digits of |x| rounded to `significant` digits: fills `digits` with
// exactly that many digits d1 d2 ... and returns k with |x| = 0.d1d2... x 10^k.
// The C library rounds the exact binary value correctly, so the digits are
// the same on every platform with a correctly rounding printf.
int significant_digits(double x, int significant, FieldText& digits) {
  char text[64];
  const int precision = significant > 1 ? significant - 1 : 0;
  std::snprintf(text, sizeof text, "%.*e", precision, std::fabs(x));
  // text is "d.ddde+XX" or "de+XX" when precision is 0
  const char* p = text;
  digits.push(*p++);
  if (*p == '.') ++p;
  while (*p >= '0' && *p <= '9') digits.push(*p++);
  ++p;  // 'e'
  return static_cast<int>(std::strtol(p, nullptr, 10)) + 1;
}

void put_integer(RecordBuffer& record, int width, std::int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  record.field(width, text);
}

// Fw.d: rounded to d digits after the point; the zero before the point is
// written only when the width leaves room for it.
FieldText fixed_text(int width, int digits, double x) {
  FieldText out;
  if (!std::isfinite(x)) {
    out.push(non_finite_text(x));
    return out;
  }
  char text[FieldText::kCapacity];
  std::snprintf(text, sizeof text, "%#.*f", digits, std::fabs(x));  // # keeps the point of F.0
  std::string_view body(text);
  const bool negative = x < 0.0;
  const std::size_t length = body.size() + (negative ? 1 : 0);
  if (body.size() > 1 && body[0] == '0' && body[1] == '.' &&
      length > static_cast<std::size_t>(width)) {
    body.remove_prefix(1);
  }
  if (negative) out.push('-');
  out.push(body);
  return out;
}

// Ew.d: 0.d1...dd followed by E+xx, or +xxx without the letter for an
// exponent from 100 to 999.
FieldText exponent_text(int width, int digits, double x) {
  FieldText out;
  if (!std::isfinite(x)) {
    out.push(non_finite_text(x));
    return out;
  }
  FieldText mantissa;
  int exponent = 0;
  if (x == 0.0) {
    for (int i = 0; i < digits; ++i) mantissa.push('0');
  } else {
    exponent = significant_digits(x, digits, mantissa);
  }
  const int magnitude = std::abs(exponent);  // at most 324 for a double
  if (x < 0.0) out.push('-');
  if (width >= digits + 6) out.push('0');
  out.push('.');
  out.push(mantissa.view());
  char tail[16];
  if (magnitude <= 99) {
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', magnitude);
  } else {
    std::snprintf(tail, sizeof tail, "%c%03d", exponent < 0 ? '-' : '+', magnitude);
  }
  out.push(tail);
  return out;
}

void put_fixed(RecordBuffer& record, int width, int digits, double x) {
  record.field(width, fixed_text(width, digits, x).view());
}

void put_exponent(RecordBuffer& record, int width, int digits, double x) {
  record.field(width, exponent_text(width, digits, x).view());
}

// Gw.d: fixed-point F(w-4).(d-k) and four blanks for 0.1 <= |x| < 10^d after
// rounding to d digits (k the decimal exponent), exponent form otherwise. A
// zero is written in fixed-point with k taken as 1.
void put_general(RecordBuffer& record, int width, int digits, double x) {
  if (!std::isfinite(x)) {
    record.field(width, non_finite_text(x));
    return;
  }
  int k = 1;
  if (x != 0.0) {
    FieldText unused;
    k = significant_digits(x, digits, unused);
  }
  if (k >= 0 && k <= digits) {
    put_fixed(record, width - 4, digits - k, x == 0.0 ? 0.0 : x);
    record.blanks(4);
  } else {
    put_exponent(record, width, digits, x);
  }
}

void put_value(RecordBuffer& record, const Field& field, const Value& value) {
  const double real = value.is_integer() ? static_cast<double>(value.integer()) : value.real();
  switch (field.kind) {
    case FieldKind::Integer:
      put_integer(record, field.width,
                  value.is_integer() ? value.integer() : static_cast<std::int32_t>(value.real()));
      break;
    case FieldKind::Fixed: put_fixed(record, field.width, field.digits, real); break;
    case FieldKind::Exponent: put_exponent(record, field.width, field.digits, real); break;
    case FieldKind::General: put_general(record, field.width, field.digits, real); break;
    case FieldKind::Blanks:
    case FieldKind::Literal: break;
  }
}

// Free-form real: 24 columns, 15 significant digits. Fixed-point F19.(15-k)
// and five blanks for 0.1 <= |x| < 10^15, otherwise one digit, the point, 15
// digits and a three-digit exponent.
void put_free_real(RecordBuffer& record, double x) {
  constexpr int kWidth = 24;
  if (!std::isfinite(x)) {
    record.field(kWidth, non_finite_text(x));
    return;
  }
  if (x == 0.0) {
    record.field(kWidth, "0.000000000000000E+000");
    return;
  }
  FieldText unused;
  const int k = significant_digits(x, 15, unused);
  if (k >= 0 && k <= 15) {
    put_fixed(record, 19, 15 - k, x);
    record.blanks(5);
    return;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%.15E", x);  // d.dddE+XX or E+XXX
  std::string_view s(text);
  const std::size_t e = s.find('E');
  FieldText out;
  out.push(s.substr(0, e + 2));  // through the exponent's sign
  const int magnitude = std::abs(static_cast<int>(std::strtol(text + e + 1, nullptr, 10)));
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "%03d", magnitude);
  out.push(exponent);
  record.field(kWidth, out.view());
}

// A stream without a buffer keeps nothing: its records are not formed.
bool discards(const std::ostream& out) { return out.rdbuf() == nullptr; }

}  // namespace

void write_record(std::ostream& out, const FieldList& layout, std::span<const Value> values) {
  if (discards(out)) return;
  const auto fields = layout.fields();
  bool has_numeric = false;
  for (const Field& f : fields) has_numeric = has_numeric || f.numeric();

  RecordBuffer record(out);
  std::size_t next = 0;
  do {
    for (const Field& field : fields) {
      if (field.kind == FieldKind::Literal) {
        record.append(field.text);
      } else if (field.kind == FieldKind::Blanks) {
        record.blanks(field.width);
      } else {
        if (next == values.size()) break;  // output stops before a field without a value
        put_value(record, field, values[next++]);
      }
    }
    record.end_record();
  } while (has_numeric && next < values.size());
}

void write_free(std::ostream& out, std::span<const FreeItem> items) {
  if (discards(out)) return;
  RecordBuffer record(out);
  record.append(" ");
  bool after_number = false;
  for (const FreeItem& item : items) {
    switch (item.kind()) {
      case FreeItem::Kind::Text:
        if (after_number) record.append(" ");
        record.append(item.text());
        after_number = false;
        break;
      case FreeItem::Kind::Integer:
        put_integer(record, 12, item.integer());
        after_number = true;
        break;
      case FreeItem::Kind::Real:
        put_free_real(record, item.real());
        after_number = true;
        break;
    }
  }
  record.end_record();
}

}  // namespace slurox::output

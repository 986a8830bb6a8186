#include "platform/console_stream.h"

#include <iostream>

#if defined(_WIN32)
#include <streambuf>
#endif

namespace slurox::platform {

#if defined(_WIN32)
namespace {

// Passes every character on to the standard output, but a CR that comes right
// before an LF: the text mode of the C runtime writes that LF as CR LF.
class TextModeConsole : public std::streambuf {
 public:
  explicit TextModeConsole(std::streambuf* out) : out_(out) {}

 protected:
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    if (held_cr_) {
      held_cr_ = false;
      if (c != '\n' && out_->sputc('\r') == traits_type::eof()) return traits_type::eof();
    }
    if (c == '\r') {
      held_cr_ = true;
      return ch;
    }
    return out_->sputc(c) == traits_type::eof() ? traits_type::eof() : ch;
  }
  int sync() override {
    if (held_cr_) {
      held_cr_ = false;
      if (out_->sputc('\r') == traits_type::eof()) return -1;
    }
    return out_->pubsync();
  }

 private:
  std::streambuf* out_;
  bool held_cr_ = false;
};

}  // namespace

std::ostream& console_output() {
  static TextModeConsole buffer(std::cout.rdbuf());
  static std::ostream stream(&buffer);
  return stream;
}
#else
std::ostream& console_output() { return std::cout; }
#endif

std::istream& console_input() { return std::cin; }

}  // namespace slurox::platform

#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace kvr {

// One argument of a printf-style message: %s takes text, %c a character and
// %d a number.
class message_arg {
 public:
  message_arg(std::string_view text) : value_(text) {}
  message_arg(const char* text) : value_(std::string_view(text)) {}
  message_arg(const std::string& text) : value_(std::string_view(text)) {}
  message_arg(char c) : value_(c) {}
  message_arg(std::int64_t n) : value_(n) {}
  message_arg(int n) : value_(std::int64_t{n}) {}

  void append_to(std::string& out) const;

 private:
  std::variant<std::string_view, char, std::int64_t> value_;
};

using message_args = std::initializer_list<message_arg>;

// Expands %s, %c and %d in `format` with `args` in order; "%%" gives "%".
std::string format_message(std::string_view format, message_args args = {});

}  // namespace kvr

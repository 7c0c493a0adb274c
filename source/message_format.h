#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "source/text_sink.h"

namespace kvr {

// One argument of a printf-style message: %s takes text, %c a character and
// %d a number.
class message_arg {
 public:
  template <typename Text>
  requires std::convertible_to<const Text&, std::string_view> message_arg(const Text& text)
      : kind_(kind::text), text_(text) {}
  message_arg(char c) : kind_(kind::character), character_(c) {}
  message_arg(std::int64_t n) : kind_(kind::number), number_(n) {}
  message_arg(int n) : kind_(kind::number), number_(n) {}

  void write_to(text_sink& out) const;

 private:
  enum class kind : std::uint8_t { text, character, number };
  kind kind_;
  std::string_view text_;
  char character_ = 0;
  std::int64_t number_ = 0;
};

using message_args = std::initializer_list<message_arg>;

// Writes `format` with %s, %c and %d expanded by `args` in order; "%%" gives "%".
void write_message(text_sink& out, std::string_view format, message_args args = {});

}  // namespace kvr

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "installer/console.h"
#include "installer/posix/saved_terminals_posix.h"

namespace install {

// The keyboard is a file descriptor, a terminal or a script; the screen is another.
class posix_console : public virtual console {
 public:
  // terminals keeps the keyboard's settings while a key is read; none when nobody restores them
  // on a signal.
  posix_console(int input, int output, saved_terminals* terminals);

  void print(std::string_view text) override;
  void print_console(std::string_view text) override;
  std::string read_answer() override;
  bool key_waiting() override;
  int read_key() override;
  bool input_ended() override { return input_ended_; }
  void discard_typed_keys() override;

 private:
  std::optional<int> read_byte();

  int input_;
  int output_;
  saved_terminals* terminals_;
  bool input_is_terminal_;
  bool input_ended_ = false;
};

}  // namespace install

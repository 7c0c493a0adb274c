#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/terminal_output.h"
#include "installer/console.h"
#include "installer/posix/saved_terminals_posix.h"

namespace install {

// The keyboard is a file descriptor, a terminal or a script; the screen is another. A screen that
// is a terminal is shown the control bytes of the text (names from disks, images and the command
// line) escaped, as kvr shows them; a pipe or a file gets every byte.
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
  void show(std::string_view text);

  int input_;
  int output_;
  saved_terminals* terminals_;
  bool input_is_terminal_;
  std::optional<kvr::terminal_charset> output_terminal_;  // none for a pipe or a file
  bool input_ended_ = false;
};

}  // namespace install

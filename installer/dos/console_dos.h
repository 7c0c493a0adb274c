#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "installer/console.h"

namespace install {

// The console of a DOS PC: standard output for the messages and the screen, the keyboard
// through DOS and the BIOS. Standard input redirected from a file or a device other than the
// keyboard is read as a script, as a host reads piped input: one line for each question and for
// each key, and at its end (or at a Ctrl-Z) every question takes its default.
class dos_console : public virtual console {
 public:
  dos_console();

  // Line ends go out as CR LF.
  void print(std::string_view text) override;
  void print_console(std::string_view text) override;
  std::string read_answer() override;
  // The BIOS keyboard (interrupt 16h function 01h), also while a script answers the questions:
  // the port search listens for the mouse until a key is pressed at the keyboard.
  bool key_waiting() override;
  int read_key() override;
  bool input_ended() override;
  void discard_typed_keys() override;

 private:
  std::string read_typed_answer();
  std::string read_script_line();
  std::optional<char> read_script_byte();

  bool keyboard_;
  bool input_ended_ = false;
};

}  // namespace install

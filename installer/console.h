#pragma once

#include <string>
#include <string_view>

namespace install {

// The screen and the keyboard of the PC that runs the installer.
class console {
 public:
  virtual ~console() = default;

  // The message stream, where whole lines of messages go.
  virtual void print(std::string_view text) = 0;
  // Straight to the screen: prompts, headings and progress marks.
  virtual void print_console(std::string_view text) = 0;
  // One typed line of at most 79 characters without its Enter; afterwards the screen is at the
  // start of a new line.
  virtual std::string read_answer() = 0;
  // Whether a key is waiting; the key stays waiting.
  virtual bool key_waiting() = 0;
  // One key without echo, as a 7-bit character code (Ctrl-C gives 3).
  virtual int read_key() = 0;
  // True once the keyboard has given its last key and never gives another (a host's standard
  // input at its end): every question then gets the empty answer and every key is Enter.
  virtual bool input_ended() = 0;
  // Takes every key already waiting, so that the next key read is one typed after this.
  virtual void discard_typed_keys() {
    while (key_waiting()) read_key();
  }
};

}  // namespace install

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/console.h"

namespace install {

// A scripted keyboard and a screen that keeps everything shown on it.
class simulated_console : public virtual console {
 public:
  // The keyboard is a queue of keys typed in order; Enter is "\r". A read waits for the next key
  // in the queue and takes it, but key_waiting sees the next key only once it has been typed.
  // Keys typed ahead, waiting at once.
  void type(std::string_view keys);
  // Keys that the user types while the program polls: key_waiting sees them from its
  // (polls + 1)th call on, counted from the start of the run.
  void type_after_polls(int polls, std::string_view keys);
  // Keys that the user types only when the program waits for them: key_waiting never sees them.
  void type_when_asked(std::string_view keys);
  // After the keys in the queue, the keyboard ends, as a host's standard input does.
  void end_input() { input_closed_ = true; }

  // Message stream and console interleaved as the screen shows them.
  const std::string& screen() const { return screen_; }
  const std::string& messages() const { return messages_; }
  // Reads of the keyboard that found the script used up.
  int unscripted_reads() const { return unscripted_reads_; }
  // Keys of the script that nothing has read yet.
  std::string keys_left() const;

  void print(std::string_view text) override;
  void print_console(std::string_view text) override;
  std::string read_answer() override;
  bool key_waiting() override;
  int read_key() override;
  bool input_ended() override;

 private:
  struct typed_keys {
    std::string keys;
    int typed_at_poll;  // the call of key_waiting from which on they are seen
  };

  void note_unscripted_read();
  void drop_read_keys();
  std::optional<char> next_key();

  std::vector<typed_keys> keys_;
  int key_polls_ = 0;
  bool input_closed_ = false;
  std::string screen_;
  std::string messages_;
  int unscripted_reads_ = 0;
};

}  // namespace install

#pragma once

#include <termios.h>

#include <map>
#include <mutex>

namespace install {

// The settings that terminals had before the program changed them (the console in single-key
// mode, a serial device programmed for the mouse), so that any way out of the program can put
// them back. Safe to use from several threads.
class saved_terminals {
 public:
  void remember(int fd, const termios& settings);
  void forget(int fd);
  // Puts every remembered terminal back as it was; the entries stay.
  void restore_all();

 private:
  std::mutex mutex_;
  std::map<int, termios> saved_;
};

}  // namespace install

#pragma once

#include <thread>

#include "installer/saved_terminals_posix.h"

namespace install {

// Ends the program on an interrupt, quit, hang-up or termination signal as the signal would,
// but only after putting the saved terminals back. Construct it before any other thread starts:
// the signals are blocked in this thread and every thread started later, and one thread of its
// own waits for them.
class signal_guard {
 public:
  explicit signal_guard(saved_terminals& terminals);
  ~signal_guard();
  signal_guard(const signal_guard&) = delete;
  signal_guard& operator=(const signal_guard&) = delete;

 private:
  void wait_for_signal();

  saved_terminals& terminals_;
  std::thread waiter_;
};

}  // namespace install

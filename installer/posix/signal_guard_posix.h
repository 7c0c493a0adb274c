#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "installer/posix/saved_terminals_posix.h"

namespace install {

// Ends the program on an interrupt, quit, hang-up or termination signal as the signal would,
// but only after putting the saved terminals back. Between hold() and release(), an interrupt,
// hang-up or termination signal no longer ends the program: signal_held() tells of it, so that the
// program can undo its work and end by itself. Construct it before any other thread starts: the
// signals are blocked in this thread and every thread started later, and one thread of its own
// waits for them.
class signal_guard {
 public:
  explicit signal_guard(saved_terminals& terminals);
  ~signal_guard();
  signal_guard(const signal_guard&) = delete;
  signal_guard& operator=(const signal_guard&) = delete;

  void hold();
  // Ends the holding; a signal held meanwhile ends the program now.
  void release();
  bool signal_held() const { return held_signal_ != 0; }

 private:
  void wait_for_signals();
  [[noreturn]] void end_by(int number);

  saved_terminals& terminals_;
  std::mutex holding_;  // a signal that comes while hold() runs either ends the program or is held
  bool hold_ = false;
  std::atomic<int> held_signal_ = 0;
  std::thread waiter_;
};

}  // namespace install

#include "installer/posix/signal_guard_posix.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>

namespace install {

namespace {

// SIGUSR1 only tells the waiting thread that the program ends normally.
sigset_t guarded_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) sigaddset(&signals, number);
  return signals;
}

// SIGQUIT asks for a core dump of a program that misbehaves: it is never held.
bool can_be_held(int number) { return number == SIGINT || number == SIGTERM || number == SIGHUP; }

}  // namespace

signal_guard::signal_guard(saved_terminals& terminals) : terminals_(terminals) {
  const sigset_t signals = guarded_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  waiter_ = std::thread([this] { wait_for_signals(); });
}

signal_guard::~signal_guard() {
  pthread_kill(waiter_.native_handle(), SIGUSR1);
  waiter_.join();
}

void signal_guard::hold() {
  const std::lock_guard lock(holding_);
  hold_ = true;
}

void signal_guard::release() {
  const std::lock_guard lock(holding_);
  hold_ = false;
  if (held_signal_ != 0) end_by(held_signal_);
}

void signal_guard::end_by(int number) {
  terminals_.restore_all();
  // Die of the signal itself, so that the parent sees how the program ended.
  signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
  std::abort();  // not reached: the signal's default action ends the program
}

void signal_guard::wait_for_signals() {
  const sigset_t signals = guarded_signals();
  for (;;) {
    int number = 0;
    if (sigwait(&signals, &number) != 0) continue;
    if (number == SIGUSR1) return;
    std::unique_lock lock(holding_);
    if (hold_ && can_be_held(number)) {
      held_signal_ = number;
      continue;
    }
    end_by(number);
  }
}

}  // namespace install

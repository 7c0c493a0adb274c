#include "installer/signal_guard_posix.h"

#include <pthread.h>
#include <signal.h>

namespace install {

namespace {

// SIGUSR1 only tells the waiting thread that the program ends normally.
sigset_t guarded_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) sigaddset(&signals, number);
  return signals;
}

}  // namespace

signal_guard::signal_guard(saved_terminals& terminals) : terminals_(terminals) {
  const sigset_t signals = guarded_signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  waiter_ = std::thread([this] { wait_for_signal(); });
}

signal_guard::~signal_guard() {
  pthread_kill(waiter_.native_handle(), SIGUSR1);
  waiter_.join();
}

void signal_guard::wait_for_signal() {
  const sigset_t signals = guarded_signals();
  int number = 0;
  while (sigwait(&signals, &number) != 0) {
  }
  if (number == SIGUSR1) return;
  terminals_.restore_all();
  // Die of the signal itself, so that the parent sees how the program ended.
  signal(number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(number);
}

}  // namespace install

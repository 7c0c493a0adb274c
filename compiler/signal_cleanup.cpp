#include "compiler/signal_cleanup.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace kvr {

namespace {

// The one piece of process-wide state: a signal handler has no other way to
// learn what to remove. Lock-free atomics are safe to read in a handler.
std::array<std::atomic<const char*>, 8> registered_paths{};
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr std::array<int, 3> ending_signals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_files_and_end(int signal_number) {
  for (std::atomic<const char*>& slot : registered_paths) {
    if (const char* path = slot.load()) ::unlink(path);
  }
  // Ends the process by the same signal once the handler returns, so the
  // caller sees what ended it.
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

sigset_t ending_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : ending_signals) sigaddset(&set, signal_number);
  return set;
}

}  // namespace

void install_signal_cleanup() {
  struct sigaction action {};
  action.sa_handler = remove_files_and_end;
  action.sa_mask = ending_signal_set();
  for (int signal_number : ending_signals) {
    struct sigaction previous {};
    if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      continue;
    }
    ::sigaction(signal_number, &action, nullptr);
  }
  ::signal(SIGPIPE, SIG_IGN);
}

signal_cleanup_entry::signal_cleanup_entry(const std::string& path)
    : path_(std::make_unique<char[]>(path.size() + 1)) {
  std::memcpy(path_.get(), path.c_str(), path.size() + 1);
  for (std::size_t slot = 0; slot < registered_paths.size(); ++slot) {
    const char* empty = nullptr;
    if (registered_paths[slot].compare_exchange_strong(empty, path_.get())) {
      slot_ = static_cast<int>(slot);
      return;
    }
  }
}

signal_cleanup_entry::signal_cleanup_entry(signal_cleanup_entry&& other) noexcept
    : path_(std::move(other.path_)), slot_(other.slot_) {
  other.slot_ = -1;
}

signal_cleanup_entry::~signal_cleanup_entry() { withdraw(); }

void signal_cleanup_entry::withdraw() {
  if (slot_ >= 0) registered_paths[static_cast<std::size_t>(slot_)].store(nullptr);
  slot_ = -1;
  path_.reset();
}

held_signals::held_signals() {
  const sigset_t set = ending_signal_set();
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

held_signals::~held_signals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace kvr

#pragma once

#include <signal.h>

#include <memory>
#include <string>

namespace kvr {

// Temporary files that must not outlive the process when a signal ends it.
// The handler can only use what was prepared before the signal came: each
// registered path is a copy that stays in place until it is withdrawn.

// Makes SIGINT, SIGTERM and SIGHUP remove every registered file and then end
// the process by the same signal, as they would have; a signal that was
// ignored when the program started stays ignored. SIGPIPE is ignored, so a
// closed standard output is a write failure the program reports.
void install_signal_cleanup();

struct cleanup_node;

// Registers a path for removal by the handler for as long as it lives. Any
// number of paths can be registered at once. Registration and withdrawal
// belong to the one thread that the program runs.
class signal_cleanup_entry {
 public:
  explicit signal_cleanup_entry(const std::string& path);
  signal_cleanup_entry(signal_cleanup_entry&& other) noexcept;
  signal_cleanup_entry& operator=(signal_cleanup_entry&&) = delete;
  ~signal_cleanup_entry();

  // Null once withdrawn.
  const char* path() const;
  // Forgets the path: the file was renamed or removed.
  void withdraw();

 private:
  std::unique_ptr<cleanup_node> node_;
};

// Holds SIGINT, SIGTERM and SIGHUP back while it lives, so a file is never
// created or renamed without its registration following at once.
class held_signals {
 public:
  held_signals();
  held_signals(const held_signals&) = delete;
  held_signals& operator=(const held_signals&) = delete;
  ~held_signals();

 private:
  sigset_t previous_;
};

}  // namespace kvr

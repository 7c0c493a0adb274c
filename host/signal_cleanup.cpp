#include "host/signal_cleanup.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

namespace kvr {

// One registered path in a doubly linked list. The handler only walks the
// list forwards, so every change first makes a node whole and then links or
// bypasses it with one atomic store: a signal between any two steps finds a
// consistent list. A node is freed only after it has been bypassed.
struct cleanup_node {
  std::unique_ptr<char[]> path;
  std::atomic<cleanup_node*> next{nullptr};
  cleanup_node* previous = nullptr;
};

namespace {

// The one piece of process-wide state: a signal handler has no other way to
// learn what to remove. Lock-free atomics are safe to read in a handler.
std::atomic<cleanup_node*> first_node{nullptr};
static_assert(std::atomic<cleanup_node*>::is_always_lock_free);

constexpr std::array<int, 3> ending_signals = {SIGINT, SIGTERM, SIGHUP};

extern "C" void remove_files_and_end(int signal_number) {
  for (cleanup_node* node = first_node.load(); node != nullptr; node = node->next.load()) {
    ::unlink(node->path.get());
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

void link_first(cleanup_node& node) {
  cleanup_node* const first = first_node.load();
  node.next.store(first);
  if (first != nullptr) first->previous = &node;
  first_node.store(&node);
}

void unlink_node(cleanup_node& node) {
  cleanup_node* const next = node.next.load();
  if (node.previous != nullptr) {
    node.previous->next.store(next);
  } else {
    first_node.store(next);
  }
  if (next != nullptr) next->previous = node.previous;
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
    : node_(std::make_unique<cleanup_node>()) {
  node_->path = std::make_unique<char[]>(path.size() + 1);
  std::memcpy(node_->path.get(), path.c_str(), path.size() + 1);
  link_first(*node_);
}

signal_cleanup_entry::signal_cleanup_entry(signal_cleanup_entry&& other) noexcept
    : node_(std::move(other.node_)) {}

signal_cleanup_entry::~signal_cleanup_entry() { withdraw(); }

const char* signal_cleanup_entry::path() const { return node_ ? node_->path.get() : nullptr; }

void signal_cleanup_entry::withdraw() {
  if (!node_) return;
  unlink_node(*node_);
  node_.reset();
}

held_signals::held_signals() {
  const sigset_t set = ending_signal_set();
  ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

held_signals::~held_signals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace kvr

/*
 * Plays a scripted keyboard and records the screen for the install code. Keys wait in a queue of
 * entries, each with the poll count from which key_waiting reports it; the reading calls take keys
 * from the front whatever that count is. Printed text goes to both records through print, but to
 * the screen alone through print_console.
 */
#include "tests/support/console_simulated.h"

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace install {

namespace {

// A run that keeps asking after its script is used up loops on input; end it loudly instead.
constexpr int unscripted_read_limit = 1000;

}  // namespace

void simulated_console::print(std::string_view text) {
  screen_ += text;
  messages_ += text;
}

void simulated_console::print_console(std::string_view text) { screen_ += text; }

void simulated_console::note_unscripted_read() {
  // Once input is closed, reading past the script is expected and is not counted.
  if (input_closed_) return;
  if (++unscripted_reads_ < unscripted_read_limit) return;
  std::fputs("simulated keyboard: the script ran out and the run keeps reading keys\n", stderr);
  std::abort();
}

void simulated_console::type(std::string_view keys) {
  // Joins keys to the last entry only if that one is available at once; otherwise they would
  // inherit its delay.
  if (keys_.empty() || keys_.back().typed_at_poll != 0) keys_.push_back({"", 0});
  keys_.back().keys += keys;
}

void simulated_console::type_after_polls(int polls, std::string_view keys) {
  // key_waiting counts before it compares: with 2 polls from a count of zero, the first two calls
  // say no and the third says yes.
  keys_.push_back({std::string(keys), polls + 1});
}

void simulated_console::type_when_asked(std::string_view keys) {
  // The largest int keeps polling from reporting these keys in practice, though a read still gets
  // them.
  keys_.push_back({std::string(keys), std::numeric_limits<int>::max()});
}

std::string simulated_console::keys_left() const {
  std::string left;
  for (const auto& typed : keys_) left += typed.keys;
  return left;
}

void simulated_console::drop_read_keys() {
  while (!keys_.empty() && keys_.front().keys.empty()) keys_.erase(keys_.begin());
}

std::optional<char> simulated_console::next_key() {
  drop_read_keys();
  if (keys_.empty()) return std::nullopt;
  const char key = keys_.front().keys.front();
  keys_.front().keys.erase(0, 1);
  return key;
}

std::string simulated_console::read_answer() {
  std::string typed;
  std::optional<char> key = next_key();
  for (; key && *key != '\r' && *key != '\n'; key = next_key()) typed += *key;
  // No key here means the script ended before Enter; what was typed so far is still returned.
  if (!key) note_unscripted_read();
  // DOS keeps 79 characters and refuses the rest until Enter.
  if (typed.size() > 79) typed.resize(79);
  screen_ += typed + "\n";
  return typed;
}

bool simulated_console::key_waiting() {
  ++key_polls_;
  drop_read_keys();
  return !keys_.empty() && keys_.front().typed_at_poll <= key_polls_;
}

int simulated_console::read_key() {
  const std::optional<char> key = next_key();
  if (!key) {
    note_unscripted_read();
    // An exhausted script answers with Enter, until the limit ends a run that keeps asking.
    return '\r';
  }
  return *key & 0x7F;
}

bool simulated_console::input_ended() {
  drop_read_keys();
  return input_closed_ && keys_.empty();
}

}  // namespace install

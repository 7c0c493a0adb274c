/*
 * Turns mouse motion, button chords, timer ticks and key presses into keystrokes and pop-up menus.
 * Motion and buttons go to the open menu if there is one, otherwise to the cursor block in force
 * or the combination's actions. Keystrokes pass through one function that hands them to the host
 * or queues them for the tick. A fault found in the image marks the segment damaged, and the
 * settling step that ends an event then makes the core idle until an image loads.
 */
#include "driver/driver_core.h"

namespace kvr::driver {

namespace {

// Offsets in a cursor block: four keystroke references, then the values.
constexpr std::uint32_t cursor_up = 0;
constexpr std::uint32_t cursor_down = 2;
constexpr std::uint32_t cursor_left = 4;
constexpr std::uint32_t cursor_right = 6;
constexpr std::uint32_t cursor_x_sensitivity = 8;
constexpr std::uint32_t cursor_y_sensitivity = 10;
constexpr std::uint32_t cursor_x_hysteresis = 12;
constexpr std::uint32_t cursor_y_hysteresis = 14;
constexpr std::uint32_t cursor_size = 16;

// One motion report types a direction's sequence at most this often; more
// would only overflow the queue.
constexpr std::int32_t max_repeats = key_queue::capacity;

// Image words are unsigned, yet a sensitivity may be negative: FFFFh becomes -1, which turns the
// axis round.
std::int32_t signed_word(std::uint16_t word) { return static_cast<std::int16_t>(word); }

}  // namespace

driver_core::driver_core(std::uint8_t* segment, std::uint32_t size, const driver_host& host)
    : segment_(segment, size), host_(host) {
  image_loaded();
}

// Leaves the menu alone: the caller must have forgotten or closed it first, depending on whether
// its saved cells still hold.
void driver_core::reset() {
  idle_ = true;
  lost_keys_ = false;
  cursor_ = 0;
  for (std::uint16_t& binding : bindings_) binding = 0;
  x_motion_.reset();
  y_motion_.reset();
  chord_.reset();
  waiting_.clear();
}

void driver_core::image_loaded() {
  // The loader copied over the save area: an open box cannot be put back.
  menu_.forget();
  reset();
  if (!segment_.take_image()) return;
  idle_ = false;
  cursor_ = segment_.word(header::mouse_table);
}

void driver_core::go_idle() {
  menu_.close(segment_, host_);
  reset();
}

// The beep for lost keys ignores the image's beep flag and sounds once per event, however many
// keys were dropped.
void driver_core::settle() {
  if (lost_keys_ && host_.beep) host_.beep(host_.context);
  lost_keys_ = false;
  if (segment_.damaged() && !idle_) go_idle();
}

void driver_core::beep_if_enabled() {
  if (segment_.flag(header::enable_beep) && host_.beep) host_.beep(host_.context);
}

void driver_core::type(std::uint16_t keystroke) {
  // Keys keep their order: none goes past one that waits.
  if (waiting_.empty() && host_.type_key(host_.context, keystroke)) return;
  if (!waiting_.push(keystroke)) lost_keys_ = true;
}

// A block is a count byte followed by that many keystroke words; offset 0 stands for no sequence.
void driver_core::type_sequence(std::uint16_t block, std::int32_t times) {
  if (block == 0) return;
  const std::uint8_t count = segment_.byte(block);
  const std::uint8_t* codes = segment_.at(block + 1u, 2u * count);
  if (codes == nullptr) return;
  for (std::int32_t time = 0; time < times && time < max_repeats; ++time) {
    for (std::uint8_t key = 0; key < count; ++key) type(menu_segment::word_of(codes + 2 * key));
  }
}

void driver_core::motion(int dx, int dy) {
  if (idle_) return;
  if (menu_.is_open()) {
    // Vertical motion alone counts here, and the shared y counter runs on the header's values
    // instead of the cursor block's.
    const std::int32_t steps =
        y_motion_.advance(dy, signed_word(segment_.word(header::y_sensitivity)),
                          signed_word(segment_.word(header::y_hysteresis)));
    menu_.move(segment_, host_, steps);
  } else {
    move_cursor(dx, dy);
  }
  settle();
}

void driver_core::move_cursor(int dx, int dy) {
  if (cursor_ == 0) return;
  const std::uint8_t* cursor = segment_.at(cursor_, cursor_size);
  if (cursor == nullptr) return;
  const auto value = [cursor](std::uint32_t offset) {
    return signed_word(menu_segment::word_of(cursor + offset));
  };
  // With hysteresis 3 and sensitivity 5, 8 mickeys give the first step and 23 in one report give
  // four.
  const std::int32_t x_steps =
      x_motion_.advance(dx, value(cursor_x_sensitivity), value(cursor_x_hysteresis));
  const std::int32_t y_steps =
      y_motion_.advance(dy, value(cursor_y_sensitivity), value(cursor_y_hysteresis));
  // The steps' sign picks the direction: the references stand up, down, left, right.
  if (x_steps != 0) {
    type_sequence(menu_segment::word_of(cursor + (x_steps > 0 ? cursor_right : cursor_left)),
                  x_steps > 0 ? x_steps : -x_steps);
  }
  if (y_steps != 0) {
    type_sequence(menu_segment::word_of(cursor + (y_steps > 0 ? cursor_down : cursor_up)),
                  y_steps > 0 ? y_steps : -y_steps);
  }
}

void driver_core::buttons(std::uint8_t held) {
  if (idle_) return;
  const std::uint8_t mask = chord_.update(held);
  if (mask == 0) return;
  if (menu_.is_open()) {
    act_in_menu(mask);
  } else {
    act(mask);
  }
  settle();
}

// A combination bound by an action wins over the image's table. Entry 0 of that table is the
// cursor, which a nonzero mask never reaches.
void driver_core::act(std::uint8_t mask) {
  const std::uint16_t entry =
      bindings_[mask] != 0 ? bindings_[mask] : segment_.word(header::mouse_table + 2u * mask);
  if (entry == 0) {
    beep_if_enabled();
    return;
  }
  run(entry);
}

void driver_core::act_in_menu(std::uint8_t mask) {
  if (mask & button_left) {
    // The choice is read while the menu is still open; closing comes before running so that the
    // actions start from the restored screen.
    const std::uint16_t actions = menu_.chosen_actions(segment_);
    close_menu();
    run(actions);
  } else if (segment_.flag(header::novice_mode)) {
    beep_if_enabled();  // a novice leaves a menu through one of its items
  } else {
    close_menu();
  }
}

void driver_core::close_menu() {
  menu_.close(segment_, host_);
  x_motion_.reset();
  y_motion_.reset();
}

void driver_core::pop_up(std::uint16_t menu) {
  if (menu == 0) return;
  if (host_.text_mode && !host_.text_mode(host_.context)) {
    beep_if_enabled();
    return;
  }
  close_menu();
  menu_.open(segment_, host_, menu);
}

// Stops at the first key the host refuses and removes a key only once it was taken, which keeps
// the order.
void driver_core::tick() {
  while (!waiting_.empty() && host_.type_key(host_.context, waiting_.front())) waiting_.pop();
}

void driver_core::key_pressed(std::uint16_t) {
  if (idle_ || !segment_.flag(header::enable_kbd_int)) return;
  close_menu();
  waiting_.clear();
  settle();
}

bool driver_core::idle() const { return idle_; }
bool driver_core::menu_open() const { return menu_.is_open(); }
std::uint16_t driver_core::cursor_in_force() const { return cursor_; }
std::uint16_t driver_core::open_menu() const { return menu_.block(); }
std::uint16_t driver_core::highlighted_item() const { return menu_.highlight(); }
std::uint16_t driver_core::waiting_keys() const { return waiting_.size(); }

}  // namespace kvr::driver

#include "driver/dos/resident.h"

#include "driver/dos/ports.h"

namespace kvr::driver_dos {

constinit resident_driver resident;

namespace {

// GS reaches the BIOS data area (segment 0040h), FS the text screen; every entry saves both.
using bios_word = volatile std::uint16_t __attribute__((address_space(256)));
using bios_byte = volatile std::uint8_t __attribute__((address_space(256)));
using screen_word = volatile std::uint16_t __attribute__((address_space(257)));

bios_word& bios16(std::uint16_t offset) {
  return *reinterpret_cast<bios_word*>(static_cast<std::uintptr_t>(offset));
}
screen_word& screen16(std::uint16_t offset) {
  return *reinterpret_cast<screen_word*>(static_cast<std::uintptr_t>(offset));
}

// The BIOS data area's keyboard buffer and video state.
constexpr std::uint16_t keyboard_head = 0x1A;
constexpr std::uint16_t keyboard_tail = 0x1C;
constexpr std::uint16_t keyboard_buffer_start = 0x80;
constexpr std::uint16_t keyboard_buffer_end = 0x82;
constexpr std::uint16_t video_mode = 0x49;
constexpr std::uint16_t video_page_start = 0x4E;

constexpr std::uint16_t interrupt_controller = 0x20;
constexpr std::uint16_t interrupt_mask = 0x21;
constexpr std::uint16_t speaker_timer = 0x42;
constexpr std::uint16_t timer_control = 0x43;
constexpr std::uint16_t speaker_gate = 0x61;

}  // namespace

void resident_driver::reach_machine() {
  asm volatile("movw %0, %%gs" : : "r"(static_cast<std::uint16_t>(0x40)));
  const std::uint8_t mode = *reinterpret_cast<bios_byte*>(static_cast<std::uintptr_t>(video_mode));
  const std::uint16_t segment = mode == 7 ? 0xB000 : 0xB800;
  asm volatile("movw %0, %%fs" : : "r"(segment));
  // 80-column text: the colour modes 2 and 3 and the monochrome mode 7.
  screen_text_ = mode == 2 || mode == 3 || mode == 7;
  screen_page_ = bios16(video_page_start);
}

bool resident_driver::type_key(void* context, std::uint16_t keystroke) {
  auto& self = *static_cast<resident_driver*>(context);
  const std::uint16_t tail = bios16(keyboard_tail);
  std::uint16_t next = tail + 2;
  if (next >= bios16(keyboard_buffer_end)) next = bios16(keyboard_buffer_start);
  if (next == bios16(keyboard_head)) return false;
  bios16(tail) = keystroke;
  bios16(keyboard_tail) = next;
  self.known_tail_ = next;
  return true;
}

std::uint16_t resident_driver::read_cell(void* context, int column, int row) {
  auto& self = *static_cast<resident_driver*>(context);
  if (static_cast<unsigned>(column) >= driver::screen_columns ||
      static_cast<unsigned>(row) >= driver::screen_rows) {
    return 0x0720;
  }
  return screen16(self.screen_page_ + (row * driver::screen_columns + column) * 2);
}

void resident_driver::write_cell(void* context, int column, int row, std::uint16_t cell) {
  auto& self = *static_cast<resident_driver*>(context);
  if (static_cast<unsigned>(column) >= driver::screen_columns ||
      static_cast<unsigned>(row) >= driver::screen_rows) {
    return;
  }
  screen16(self.screen_page_ + (row * driver::screen_columns + column) * 2) = cell;
}

// About 880 Hz on the speaker until the next few timer ticks.
void resident_driver::beep(void* context) {
  auto& self = *static_cast<resident_driver*>(context);
  constexpr std::uint16_t divisor = 1356;
  out8(timer_control, 0xB6);
  out8(speaker_timer, divisor & 0xFF);
  out8(speaker_timer, divisor >> 8);
  out8(speaker_gate, in8(speaker_gate) | 3);
  self.beep_ticks_ = 3;
}

bool resident_driver::text_mode(void* context) {
  return static_cast<resident_driver*>(context)->screen_text_;
}

void resident_driver::serial_interrupt() {
  reach_machine();
  // Every cause the UART holds, a bounded number of times: a port with no UART reads FFh,
  // "nothing pending".
  for (int round = 0; round < 8; ++round) {
    const std::uint8_t cause = in8(base_port_ + 2);
    if (cause & 1) break;
    if ((cause & 6) == 4) {
      const std::uint8_t byte = in8(base_port_);
      if (!from_earlier_driver_) take_serial_byte(byte);
    } else if ((cause & 6) == 6) {
      in8(base_port_ + 5);
    } else if ((cause & 6) == 0) {
      in8(base_port_ + 6);
    }
  }
  out8(interrupt_controller, 0x20);
  run_events(false);
}

// Three-byte packets of 7-bit bytes: the first has bit 6 set and holds the buttons and the top
// bits of both motions. A byte with bit 6 set always starts a packet, so a lost byte costs one
// packet; other stray bytes (a third button's fourth byte) are dropped.
void resident_driver::take_serial_byte(std::uint8_t byte) {
  byte &= 0x7F;
  if (byte & 0x40) {
    packet_[0] = byte;
    packet_count_ = 1;
    return;
  }
  if (packet_count_ == 0) return;
  packet_[packet_count_++] = byte;
  if (packet_count_ < 3) return;
  packet_count_ = 0;
  const auto dx = static_cast<std::int8_t>(((packet_[0] & 0x03) << 6) | packet_[1]);
  const auto dy = static_cast<std::int8_t>(((packet_[0] & 0x0C) << 4) | packet_[2]);
  const std::uint8_t buttons = ((packet_[0] & 0x20) ? driver::button_left : 0) |
                               ((packet_[0] & 0x10) ? driver::button_right : 0);
  queue(dx, dy, buttons);
}

void resident_driver::queue(std::int16_t dx, std::int16_t dy, std::uint8_t buttons) {
  if (event_count_ == sizeof events_ / sizeof events_[0]) {
    // Full while the core was busy: the motion adds up, the newest buttons count.
    mouse_event& last = events_[event_count_ - 1];
    last.dx = static_cast<std::int16_t>(last.dx + dx);
    last.dy = static_cast<std::int16_t>(last.dy + dy);
    last.buttons = buttons;
    return;
  }
  events_[event_count_++] = {dx, dy, buttons};
}

// The earlier driver's motion counters and buttons (interrupt 33h functions 0Bh and 3).
void resident_driver::poll_earlier_driver() {
  mouse_registers motion = {0x0B, 0, 0, 0};
  talvorin_call_earlier_mouse(&motion);
  mouse_registers state = {0x03, 0, 0, 0};
  talvorin_call_earlier_mouse(&state);
  const std::uint8_t buttons = ((state.bx & 1) ? driver::button_left : 0) |
                               ((state.bx & 2) ? driver::button_right : 0) |
                               ((state.bx & 4) ? driver::button_middle : 0);
  if (motion.cx != 0 || motion.dx != 0 || buttons != polled_buttons_) {
    polled_buttons_ = buttons;
    queue(static_cast<std::int16_t>(motion.cx), static_cast<std::int16_t>(motion.dx), buttons);
  }
}

// The core runs from one place at a time, never while a menu program's loader has the port
// quiet (its request masked) to replace the image, and takes a new image in first.
bool resident_driver::begin_core_call() {
  if (busy_ || (in8(interrupt_mask) & irq_mask_) != 0) return false;
  busy_ = true;
  show_cursor(false);
  if (menu_space_ >= image_header_size) {
    auto& seen = *reinterpret_cast<std::uint16_t*>(menu_ + image_seen_offset);
    if (seen != image_seen_mark) {
      seen = image_seen_mark;
      core_buttons_ = 0;
      core_->image_loaded();
    }
  }
  return true;
}

void resident_driver::end_core_call() {
  show_cursor(true);
  busy_ = false;
}

void resident_driver::run_events(bool tick) {
  if (!begin_core_call()) return;
  for (std::uint8_t i = 0; i < event_count_; ++i) {
    const mouse_event& event = events_[i];
    move_pointer(event);
    if (event.dx != 0 || event.dy != 0) core_->motion(event.dx, event.dy);
    if (event.buttons != core_buttons_) {
      core_buttons_ = event.buttons;
      core_->buttons(event.buttons);
    }
  }
  event_count_ = 0;
  if (tick) core_->tick();
  end_core_call();
}

void resident_driver::timer_tick() {
  reach_machine();
  if (beep_ticks_ != 0 && --beep_ticks_ == 0) out8(speaker_gate, in8(speaker_gate) & ~3);
  if (from_earlier_driver_) poll_earlier_driver();
  run_events(true);
}

// The earlier keyboard handler has run: a key it put into the buffer goes to the core too.
void resident_driver::keyboard_interrupt() {
  reach_machine();
  const std::uint16_t tail = bios16(keyboard_tail);
  if (tail == known_tail_) return;
  known_tail_ = tail;
  std::uint16_t last = tail - 2;
  if (tail == bios16(keyboard_buffer_start)) last = bios16(keyboard_buffer_end) - 2;
  const std::uint16_t keystroke = bios16(last);
  if (!begin_core_call()) return;
  core_->key_pressed(keystroke);
  end_core_call();
}

// ---------------------------------------------------------------------------------------------
// Interrupt 33h.

void resident_driver::reset_services() {
  mouse_services_state& s = services_;
  s = {};
  s.at[0] = 320;
  s.at[1] = 100;
  s.high[0] = 639;
  s.high[1] = 199;
  s.mickeys_per_8[0] = 8;
  s.mickeys_per_8[1] = 16;
  s.cursor_level = -1;
}

// The text cursor: the cell under the position with its colours inverted, while shown.
void resident_driver::show_cursor(bool shown) {
  mouse_services_state& s = services_;
  if (s.cursor_drawn) {
    screen16(s.cursor_at) = s.cursor_cell;
    s.cursor_drawn = false;
  }
  if (!shown || s.cursor_level != 0 || !screen_text_) return;
  s.cursor_at = static_cast<std::uint16_t>(
      screen_page_ + ((s.at[1] / 8) * driver::screen_columns + s.at[0] / 8) * 2);
  s.cursor_cell = screen16(s.cursor_at);
  screen16(s.cursor_at) = s.cursor_cell ^ 0x7700;
  s.cursor_drawn = true;
}

void resident_driver::keep_in_range() {
  mouse_services_state& s = services_;
  for (int axis = 0; axis < 2; ++axis) {
    if (s.at[axis] < s.low[axis]) s.at[axis] = s.low[axis];
    if (s.at[axis] > s.high[axis]) s.at[axis] = s.high[axis];
  }
}

void resident_driver::move_pointer(const mouse_event& event) {
  mouse_services_state& s = services_;
  const int mickeys[2] = {event.dx, event.dy};
  for (int axis = 0; axis < 2; ++axis) {
    s.motion[axis] += mickeys[axis];
    s.remainder[axis] += mickeys[axis] * 8;
    const int step = s.remainder[axis] / s.mickeys_per_8[axis];
    s.remainder[axis] -= step * s.mickeys_per_8[axis];
    s.at[axis] += step;
  }
  keep_in_range();
  // Interrupt 33h's order: left 1, right 2, middle 4.
  const unsigned held = ((event.buttons & driver::button_left) ? 1u : 0u) |
                        ((event.buttons & driver::button_right) ? 2u : 0u) |
                        ((event.buttons & driver::button_middle) ? 4u : 0u);
  for (int i = 0; i < 3; ++i) {
    const unsigned bit = 1u << i;
    if (((held ^ s.buttons) & bit) == 0) continue;
    button_record& record = (held & bit) != 0 ? s.presses[i] : s.releases[i];
    ++record.count;
    record.at[0] = s.at[0];
    record.at[1] = s.at[1];
  }
  s.buttons = held;
}

void resident_driver::mouse_services(interrupt_frame& frame) {
  reach_machine();
  mouse_services_state& s = services_;
  const auto cx = static_cast<std::int16_t>(frame.cx);
  const auto dx = static_cast<std::int16_t>(frame.dx);
  switch (frame.ax) {
    case 0x00:  // reset and presence
    case 0x21:  // software reset
      show_cursor(false);
      reset_services();
      frame.ax = 0xFFFF;
      frame.bx = 2;
      return;
    case 0x01:  // show the cursor
      if (s.cursor_level < 0) ++s.cursor_level;
      break;
    case 0x02:  // hide it
      if (s.cursor_level > -100) --s.cursor_level;
      break;
    case 0x03:  // position and buttons
      frame.bx = static_cast<std::uint16_t>(s.buttons);
      frame.cx = static_cast<std::uint16_t>(s.at[0]);
      frame.dx = static_cast<std::uint16_t>(s.at[1]);
      return;
    case 0x04:  // set the position
      s.at[0] = cx;
      s.at[1] = dx;
      keep_in_range();
      break;
    case 0x05:  // press data
    case 0x06:  // release data
      if (frame.bx < 3) {
        button_record& record = (frame.ax == 5 ? s.presses : s.releases)[frame.bx];
        frame.bx = static_cast<std::uint16_t>(record.count);
        frame.cx = static_cast<std::uint16_t>(record.at[0]);
        frame.dx = static_cast<std::uint16_t>(record.at[1]);
        record.count = 0;
      }
      frame.ax = static_cast<std::uint16_t>(s.buttons);
      return;
    case 0x07:  // horizontal range
    case 0x08:  // vertical range
    {
      const int axis = frame.ax - 7;
      s.low[axis] = cx < dx ? cx : dx;
      s.high[axis] = cx < dx ? dx : cx;
      keep_in_range();
      break;
    }
    case 0x0B:  // motion counters
      frame.cx = static_cast<std::uint16_t>(s.motion[0]);
      frame.dx = static_cast<std::uint16_t>(s.motion[1]);
      s.motion[0] = 0;
      s.motion[1] = 0;
      return;
    case 0x0F:  // mickeys per 8 pixels
      if (cx > 0) s.mickeys_per_8[0] = cx;
      if (dx > 0) s.mickeys_per_8[1] = dx;
      return;
    case 0x53:  // a new image stands in the menu segment
      *reinterpret_cast<std::uint16_t*>(menu_ + image_seen_offset) = 0;
      if (begin_core_call()) end_core_call();
      return;
    default:
      return;
  }
  show_cursor(!busy_);
}

}  // namespace kvr::driver_dos

extern "C" {
void talvorin_serial_interrupt(kvr::driver_dos::interrupt_frame*) {
  kvr::driver_dos::resident.serial_interrupt();
}
void talvorin_timer_tick(kvr::driver_dos::interrupt_frame*) {
  kvr::driver_dos::resident.timer_tick();
}
void talvorin_keyboard_interrupt(kvr::driver_dos::interrupt_frame*) {
  kvr::driver_dos::resident.keyboard_interrupt();
}
void talvorin_mouse_services(kvr::driver_dos::interrupt_frame* frame) {
  kvr::driver_dos::resident.mouse_services(*frame);
}
}

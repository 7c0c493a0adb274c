#pragma once

// What stays resident of TALVORIN.COM besides the driver core and the menu segment: the host
// that the core runs on (keyboard buffer, text screen, speaker), the serial mouse, the mouse
// services of interrupt 33h and the routines that the interrupt entries call. The installing
// part (talvorin_main.cpp) fills it in and leaves it behind.

#include <cstdint>

#include "driver/dos_calls.h"
#include "driver/driver_core.h"

namespace kvr::driver_dos {

// The registers an interrupt entry saved, lowest address first (each 32-bit register as its
// low and high words).
struct interrupt_frame {
  std::uint16_t di, edi_high, si, esi_high, bp, ebp_high, sp, esp_high;
  std::uint16_t bx, ebx_high, dx, edx_high, cx, ecx_high, ax, eax_high;
  std::uint16_t gs, fs, es, ds;
  std::uint16_t caller_ss;
  std::uint32_t caller_esp;
};

// The 16 bytes in front of the serial handler that a menu program's loader reads.
struct driver_block {
  std::uint16_t port_number;
  std::uint16_t base_port;
  std::uint16_t standard_video;
  std::uint16_t optional_video;
  std::uint16_t menu_space;
  std::uint16_t signature[2];
  std::uint16_t menu_segment;
};

// AX to DX of one call of the interrupt 33h driver that was there before.
struct mouse_registers {
  std::uint16_t ax, bx, cx, dx;
};

// One packet's worth of mouse: motion in mickeys, the buttons as a mouse-table mask.
struct mouse_event {
  std::int16_t dx;
  std::int16_t dy;
  std::uint8_t buttons;
};

// The state of interrupt 33h's services: a position on a virtual 640 x 200 screen of 8 x 8
// cells, as mouse-aware text programs expect it.
// Kept in 32 bits, which the driver's code handles in the fewest bytes. An axis is horizontal
// (0) or vertical (1).
struct button_record {
  int count;
  int at[2];
};
struct mouse_services_state {
  int at[2];
  int low[2], high[2];
  int mickeys_per_8[2];
  int remainder[2];
  int motion[2];     // mickeys since function 0Bh was last called
  int cursor_level;  // shown at 0
  bool cursor_drawn;
  std::uint16_t cursor_cell;  // the cell under the drawn cursor
  std::uint16_t cursor_at;    // its offset on the screen
  unsigned buttons;           // interrupt 33h's order: left 1, right 2, middle 4
  button_record presses[3], releases[3];
};

inline constexpr std::uint16_t image_version = 0x0203;
// The image header's last reserved word: the driver marks an image it has taken in there, so
// that a menu program's copy, which brings a zero, shows it a new image.
inline constexpr std::uint16_t image_seen_offset = 0x24;
inline constexpr std::uint16_t image_seen_mark = 0xFFFF;
inline constexpr std::uint16_t image_header_size = 0x3E;

class resident_driver {
 public:
  // Made by the installing part with the menu segment in place (image header written).
  void start(std::uint8_t* menu, std::uint16_t menu_space, std::uint16_t base_port,
             std::uint8_t irq_mask, bool from_earlier_driver);

  KVR_DRIVER_CALL void serial_interrupt();
  KVR_DRIVER_CALL void timer_tick();
  KVR_DRIVER_CALL void keyboard_interrupt();
  KVR_DRIVER_CALL void mouse_services(interrupt_frame& frame);

 private:
  static bool type_key(void* context, std::uint16_t keystroke);
  static std::uint16_t read_cell(void* context, int column, int row);
  static void write_cell(void* context, int column, int row, std::uint16_t cell);
  static void beep(void* context);
  static bool text_mode(void* context);

  KVR_DRIVER_CALL void reach_machine();
  KVR_DRIVER_CALL void take_serial_byte(std::uint8_t byte);
  KVR_DRIVER_CALL void queue(std::int16_t dx, std::int16_t dy, std::uint8_t buttons);
  KVR_DRIVER_CALL void poll_earlier_driver();
  KVR_DRIVER_CALL void run_events(bool tick);
  KVR_DRIVER_CALL bool begin_core_call();
  KVR_DRIVER_CALL void end_core_call();
  KVR_DRIVER_CALL void move_pointer(const mouse_event& event);
  KVR_DRIVER_CALL void keep_in_range();
  KVR_DRIVER_CALL void reset_services();
  KVR_DRIVER_CALL void show_cursor(bool shown);

  alignas(4) unsigned char core_storage_[sizeof(driver::driver_core)] = {};
  driver::driver_core* core_ = nullptr;
  driver::driver_host host_;
  std::uint8_t* menu_ = nullptr;
  std::uint16_t menu_space_ = 0;
  std::uint16_t base_port_ = 0;
  std::uint8_t irq_mask_ = 0;  // the port's request in the interrupt controller's mask
  bool from_earlier_driver_ = false;
  bool busy_ = false;
  std::uint8_t packet_[3] = {};
  std::uint8_t packet_count_ = 0;
  mouse_event events_[8] = {};
  std::uint8_t event_count_ = 0;
  std::uint8_t core_buttons_ = 0;
  std::uint8_t polled_buttons_ = 0;
  bool screen_text_ = false;
  std::uint16_t screen_page_ = 0;
  std::uint16_t known_tail_ = 0;
  std::uint8_t beep_ticks_ = 0;
  mouse_services_state services_ = {};
};

// The one driver in memory: the interrupt entries know no object.
extern constinit resident_driver resident;

}  // namespace kvr::driver_dos

extern "C" {
extern kvr::driver_dos::driver_block talvorin_driver_block;
extern std::uint32_t talvorin_earlier_timer;
extern std::uint32_t talvorin_earlier_keyboard;
extern std::uint32_t talvorin_earlier_mouse;
// The interrupt entries' stack.
extern std::uint8_t talvorin_stack_bottom[];
extern std::uint16_t talvorin_stack_size;
void talvorin_serial_entry();
void talvorin_mouse_entry();
void talvorin_timer_entry();
void talvorin_keyboard_entry();
void talvorin_call_earlier_mouse(kvr::driver_dos::mouse_registers* block);
}

#pragma once

// The resident driver's behaviour, with no machine under it: it holds the
// menu segment as the loader leaves it (the image at offset 0, the save area
// behind it) and turns mouse motion, buttons, timer ticks and typed keys into
// keystrokes and screen cells, through the narrow host interface of
// driver/driver_host.h. The DOS driver, `kvr --try` and the browser page all
// run this one core; doc/driver.md says what it does, for menu authors.
//
// Freestanding: no allocation, no I/O, no exceptions, no recursion (built for
// DOS, its deepest call takes under 512 bytes of stack besides the host's
// own calls). Every block of the image is read through offsets checked
// against the image's end, and the save area behind it written within the
// segment's size; an image it does not expect leaves the core idle.

#include <cstdint>

#include "driver/axis_motion.h"
#include "driver/button_chord.h"
#include "driver/dos_calls.h"
#include "driver/driver_host.h"
#include "driver/key_queue.h"
#include "driver/menu_segment.h"
#include "driver/popup_box.h"

namespace kvr::driver {

// One driver's whole state; the host keeps it (in the DOS driver, in its
// resident data) and calls it from one place at a time.
class driver_core {
 public:
  // The menu segment: `size` bytes at `segment`, the image at offset 0.
  driver_core(std::uint8_t* segment, std::uint32_t size, const driver_host& host);

  // A new image stands at offset 0 (the loader copied it, or interrupt 33h
  // function 53h was called): every run-time state starts afresh.
  void image_loaded();

  // Motion in mickeys since the last call: right and down are positive.
  void motion(int dx, int dy);
  // The buttons held now, as a mouse-table mask (left 4, middle 2, right 1).
  void buttons(std::uint8_t held);
  // About 18.2 times a second: keystrokes that waited for room are typed.
  void tick();
  // A key the user pressed on the keyboard.
  void key_pressed(std::uint16_t keystroke);

  // For status lines and tests.
  bool idle() const;  // no image the core can use
  bool menu_open() const;
  std::uint16_t cursor_in_force() const;   // offset of the cursor block, 0 for none
  std::uint16_t open_menu() const;         // offset of the open menu's block, 0 for none
  std::uint16_t highlighted_item() const;  // of the open menu, 0 for its first
  std::uint16_t waiting_keys() const;      // keystrokes waiting for room in the buffer

  // The deepest chain of button definitions that run one another, and the
  // most actions one event performs: what reaches itself ends there.
  static constexpr int max_depth = 8;
  static constexpr int max_actions = 256;

 private:
  KVR_DRIVER_CALL void reset();
  KVR_DRIVER_CALL void go_idle();
  KVR_DRIVER_CALL void settle();  // after every event: a damaged image makes the core idle
  KVR_DRIVER_CALL void beep_if_enabled();
  KVR_DRIVER_CALL void type(std::uint16_t keystroke);
  KVR_DRIVER_CALL void type_sequence(std::uint16_t block, std::int32_t times);
  KVR_DRIVER_CALL void act(std::uint8_t mask);
  KVR_DRIVER_CALL void act_in_menu(std::uint8_t mask);
  KVR_DRIVER_CALL void run(std::uint16_t actions);
  KVR_DRIVER_CALL void pop_up(std::uint16_t menu);
  KVR_DRIVER_CALL void close_menu();
  KVR_DRIVER_CALL void move_cursor(int dx, int dy);

  menu_segment segment_;
  driver_host host_;
  bool idle_ = true;
  bool lost_keys_ = false;  // during one event: the queue was full
  std::uint16_t cursor_ = 0;
  // Mouse-table entries that button actions bound, by mask; 0 for none.
  std::uint16_t bindings_[8] = {};
  axis_motion x_motion_;
  axis_motion y_motion_;
  button_chord chord_;
  key_queue waiting_;
  popup_box menu_;
};

}  // namespace kvr::driver

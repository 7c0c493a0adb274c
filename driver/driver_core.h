#pragma once

// The resident driver's behaviour, with no machine under it: it holds the
// menu segment as the loader leaves it (the image at offset 0, the save area
// behind it) and turns mouse motion, buttons, timer ticks and typed keys into
// keystrokes and screen cells, through the narrow host interface below. The
// DOS driver, `kvr --try` and the browser page all run this one core.
//
// Freestanding: no allocation, no I/O, no exceptions. Every block of the
// image is read through offsets checked against the segment's size; an image
// it does not expect leaves the core idle.

#include <cstdint>

namespace kvr::driver {

inline constexpr int screen_columns = 80;
inline constexpr int screen_rows = 25;

// The mouse table's button masks.
inline constexpr std::uint8_t button_right = 1;
inline constexpr std::uint8_t button_middle = 2;
inline constexpr std::uint8_t button_left = 4;

// What the core needs of the machine around it. Every call is short and
// never blocks: the DOS driver calls the core from its interrupt handlers.
struct driver_host {
  void* context = nullptr;
  // One keystroke into the keyboard buffer (character code in the low byte,
  // scan code in the high byte); false when the buffer is full.
  bool (*type_key)(void* context, std::uint16_t keystroke) = nullptr;
  // A cell of the 80 x 25 text screen: the character in the low byte, the
  // attribute in the high byte.
  std::uint16_t (*read_cell)(void* context, int column, int row) = nullptr;
  void (*write_cell)(void* context, int column, int row, std::uint16_t cell) = nullptr;
  void (*beep)(void* context) = nullptr;
  // False while the screen is in a graphics mode: no menu pops up then.
  bool (*text_mode)(void* context) = nullptr;
};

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
  bool idle() const;                // no image the core can use
  bool menu_open() const;
  std::uint16_t cursor_in_force() const;  // offset of the cursor block, 0 for none

 private:
  // The core's own state is its implementer's to lay out; no member may
  // allocate.
};

}  // namespace kvr::driver

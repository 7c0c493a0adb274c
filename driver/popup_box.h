#pragma once

// The menu that is popped up: its box drawn where the preview draws it, the
// cells under it kept in the save area and put back when it closes, and the
// highlight on one item.

#include <cstdint>

#include "driver/dos_calls.h"
#include "driver/driver_host.h"
#include "driver/menu_segment.h"

namespace kvr::driver {

// Attributes of the box: black on light grey in reverse video, light grey on
// black otherwise, as the preview shows them; the highlight has the other.
inline constexpr std::uint8_t reverse_attribute = 0x70;
inline constexpr std::uint8_t normal_attribute = 0x07;

class popup_box {
 public:
  // Pops up the menu block at `block`, the highlight on its first item.
  // False when it does not: a block that does not fit the image marks the
  // image damaged, and so does a box whose cells the save area cannot hold.
  KVR_DRIVER_CALL bool open(menu_segment& segment, const driver_host& host, std::uint16_t block);
  // Puts back the cells under the box.
  KVR_DRIVER_CALL void close(menu_segment& segment, const driver_host& host);
  // Forgets the box without touching the screen (its cells are gone).
  void forget() { block_ = 0; }

  // Moves the highlight by `steps` items (positive: down), stopping at the ends.
  KVR_DRIVER_CALL void move(menu_segment& segment, const driver_host& host, std::int32_t steps);
  // The action block of the highlighted item.
  KVR_DRIVER_CALL std::uint16_t chosen_actions(menu_segment& segment) const;

  bool is_open() const { return block_ != 0; }
  std::uint16_t block() const { return block_; }
  std::uint16_t highlight() const { return highlight_; }

 private:
  enum class painting : std::uint8_t { open, close, line };
  // Walks the box's cells on the screen in order, each with its place in the
  // save area: `open` saves each cell and draws the box over it, `close`
  // puts the saved cells back, `line` draws line `only` again.
  KVR_DRIVER_CALL void paint(menu_segment& segment, const driver_host& host, painting what,
                             std::uint16_t only = 0) const;

  std::uint16_t block_ = 0;
  std::uint16_t items_ = 0;
  std::uint16_t width_ = 0;
  std::uint16_t item_table_ = 0;
  std::int16_t column_ = 0;  // of the upper-left corner, which may lie past an edge
  std::int16_t row_ = 0;
  // The part of the box on the screen: lines and indexes in a line.
  std::uint16_t first_line_ = 0, end_line_ = 0, first_index_ = 0, end_index_ = 0;
  std::uint16_t highlight_ = 0;
  bool reverse_ = true;
};

}  // namespace kvr::driver

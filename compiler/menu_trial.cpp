/*
 * Runs the driver core on a menu image against a simulated screen and keyboard. The core calls
 * back through the functions given by host(), whose context is the menu_trial itself; they change
 * its cells, typed keys and beep count. The caller collects keys and beeps with the take
 * functions, which also reset them, and gets the screen from shown().
 */
#include "compiler/menu_trial.h"

#include <algorithm>
#include <utility>

#include "language/definitions.h"

namespace kvr {

namespace {

static_assert(screen_columns == driver::screen_columns && screen_rows == driver::screen_rows);

bool on_screen(int column, int row) {
  return column >= 0 && column < screen_columns && row >= 0 && row < screen_rows;
}

}  // namespace

// The core keeps working on segment_'s memory, so segment_ is initialized before it and must not
// be resized later. `image` is held by reference and has to outlive the trial. The bytes are
// copied in before image_loaded() tells the core of them.
menu_trial::menu_trial(std::span<const std::uint8_t> bytes, const image_model::menu_image& image)
    : image_(image),
      segment_(std::max<std::size_t>(image.total_size, bytes.size())),
      core_(segment_.data(), static_cast<std::uint32_t>(segment_.size()), host()) {
  cells_.fill(blank_cell);
  std::copy(bytes.begin(), bytes.end(), segment_.begin());
  core_.image_loaded();
}

driver::driver_host menu_trial::host() {
  return {.context = this,
          .type_key = type_key,
          .read_cell = read_cell,
          .write_cell = write_cell,
          .beep = beep,
          .text_mode = text_mode};
}

bool menu_trial::type_key(void* context, std::uint16_t keystroke) {
  static_cast<menu_trial*>(context)->typed_.push_back(keystroke);
  return true;  // the application reads every key at once
}

std::uint16_t menu_trial::read_cell(void* context, int column, int row) {
  if (!on_screen(column, row)) return blank_cell;
  // Cells lie row by row: column 5 of row 2 is cell 2 * 80 + 5 = 165.
  return static_cast<menu_trial*>(context)->cells_[row * screen_columns + column];
}

void menu_trial::write_cell(void* context, int column, int row, std::uint16_t cell) {
  if (!on_screen(column, row)) return;
  static_cast<menu_trial*>(context)->cells_[row * screen_columns + column] = cell;
}

void menu_trial::beep(void* context) { ++static_cast<menu_trial*>(context)->beeps_; }

bool menu_trial::text_mode(void*) { return true; }

std::vector<std::uint16_t> menu_trial::take_typed() { return std::exchange(typed_, {}); }

int menu_trial::take_beeps() { return std::exchange(beeps_, 0); }

// With no menu open, right and bottom stay at -1, so no cell counts as inside the box.
screen menu_trial::shown() const {
  // The open menu's box, where the preview places it.
  int left = 0, top = 0, right = -1, bottom = -1;
  for (const image_model::menu_block& menu : image_.menus) {
    if (menu.offset != core_.open_menu()) continue;
    const menu_box box =
        menu_box_from_image(menu.lines, menu.column, menu.row, image_.options[reverse_video]);
    const screen_place place = place_of(box);
    left = place.column;
    top = place.row;
    // The edges are inclusive: a box 15 wide at column 32 ends at column 46.
    right = left + box_width(box) - 1;
    bottom = top + box_height(box) - 1;
  }
  screen shown;
  for (int row = 0; row < screen_rows; ++row) {
    for (int column = 0; column < screen_columns; ++column) {
      const std::uint16_t cell = cells_[row * screen_columns + column];
      const bool in_box = column >= left && column <= right && row >= top && row <= bottom;
      // A background other than black is reverse video.
      const cell_look look = !in_box                ? cell_look::outside
                             : (cell & 0x7000) != 0 ? cell_look::box_reverse
                                                    : cell_look::box_normal;
      // The low byte of a cell is its character; the attribute in the high byte survives only as
      // the look chosen above, so blank_cell (0720h) gives a space.
      shown.cells[row * screen_columns + column] = {static_cast<std::uint8_t>(cell & 0xFF), look};
    }
  }
  return shown;
}

}  // namespace kvr

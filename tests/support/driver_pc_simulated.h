#pragma once

// Test support: the text screen and keyboard buffer that the driver core
// works on, recording what it does to them. Every cell the core names must
// lie on the 80 x 25 screen; a call outside it is counted, never performed.

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "driver/driver_host.h"

namespace kvr {

class driver_pc_simulated {
 public:
  static constexpr int columns = driver::screen_columns;
  static constexpr int rows = driver::screen_rows;
  using screen_cells = std::array<std::uint16_t, columns * rows>;

  // A screen full of letters in an attribute no menu has, so that every
  // cell a menu covers or fails to put back shows.
  driver_pc_simulated() {
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        cells[row * columns + column] =
            static_cast<std::uint16_t>(0x1E00 | ('a' + (column * 7 + row) % 26));
      }
    }
    first_screen = cells;
  }

  driver::driver_host host() {
    driver::driver_host result;
    result.context = this;
    result.type_key = [](void* context, std::uint16_t keystroke) {
      auto& pc = *static_cast<driver_pc_simulated*>(context);
      if (pc.buffer.size() >= pc.buffer_capacity) return false;
      pc.buffer.push_back(keystroke);
      return true;
    };
    result.read_cell = [](void* context, int column, int row) -> std::uint16_t {
      auto& pc = *static_cast<driver_pc_simulated*>(context);
      if (!on_screen(column, row)) return ++pc.outside_accesses, 0;
      return pc.cells[row * columns + column];
    };
    result.write_cell = [](void* context, int column, int row, std::uint16_t cell) {
      auto& pc = *static_cast<driver_pc_simulated*>(context);
      if (!on_screen(column, row)) return void(++pc.outside_accesses);
      pc.cells[row * columns + column] = cell;
      ++pc.cells_written;
    };
    result.beep = [](void* context) { ++static_cast<driver_pc_simulated*>(context)->beeps; };
    result.text_mode = [](void* context) {
      return static_cast<driver_pc_simulated*>(context)->text_mode;
    };
    return result;
  }

  // The application reads every key in the buffer.
  void application_reads() {
    read_keys.insert(read_keys.end(), buffer.begin(), buffer.end());
    buffer.clear();
  }

  static bool on_screen(int column, int row) {
    return column >= 0 && column < columns && row >= 0 && row < rows;
  }
  std::uint16_t at(int column, int row) const { return cells[row * columns + column]; }

  screen_cells cells{};
  screen_cells first_screen{};
  std::deque<std::uint16_t> buffer;
  std::size_t buffer_capacity = 15;  // as the PC BIOS's buffer
  std::vector<std::uint16_t> read_keys;
  bool text_mode = true;
  int beeps = 0;
  int outside_accesses = 0;
  long cells_written = 0;
};

}  // namespace kvr

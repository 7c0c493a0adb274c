/*
 * Takes a menu source through the compiler to a bare image, pads the image to a full segment and
 * plays an event script over it, with the driver core working on a simulated PC. The result
 * gathers the keys that reached the application, the screens asked for and the state the core
 * ended in. The remaining helpers read the same image through the image reader and the preview,
 * which gives tests an expectation that does not come from the driver core.
 */
#include "tests/support/driver_run.h"

#include <gtest/gtest.h>

#include "driver/driver_core.h"
#include "driver/event_script.h"
#include "image/image_format.h"
#include "image/image_reader.h"
#include "language/key_tables.h"
#include "preview/screen.h"
#include "tests/support/test_compilation.h"

namespace kvr {

std::vector<std::uint8_t> compiled_image(const std::string& source) {
  // A failed compilation is reported without ending the test, so callers go on with an empty
  // image.
  test_compilation run(source);
  EXPECT_TRUE(run.generated()) << run.output();
  if (!run.generated()) return {};
  const auto& program = run.program();
  return {program.begin() + image_format::loader_length, program.end()};
}

// The total size is a little-endian word in the image: bytes 0x34 0x12 mean 0x1234, or 4660 bytes.
// The segment only ever grows, with zeros, and an image too short to hold both bytes is returned
// as it is.
std::vector<std::uint8_t> menu_segment_of(const std::vector<std::uint8_t>& image) {
  std::vector<std::uint8_t> segment = image;
  if (image.size() > image_format::total_size_offset + 1) {
    const std::size_t total =
        image[image_format::total_size_offset] | image[image_format::total_size_offset + 1] << 8;
    if (total > segment.size()) segment.resize(total, 0);
  }
  return segment;
}

driver_run_result run_driver(std::vector<std::uint8_t> segment, std::string_view script,
                             driver_run_settings settings) {
  driver_run_result result;
  // The core's host keeps the address of this object, so result must stay in place until the core
  // has done its last work.
  driver_pc_simulated& pc = result.pc;
  pc.buffer_capacity = settings.buffer_capacity;
  pc.text_mode = settings.text_mode;
  driver::driver_core core(segment.data(), static_cast<std::uint32_t>(segment.size()), pc.host());
  driver::event_player player(core);
  driver::event_script_reader reader(script.data(), static_cast<std::uint32_t>(script.size()));
  driver::script_event event;
  while (reader.next(event)) {
    // Ticks are played one at a time here instead of by the player, so that the application can
    // empty the buffer before each: a count of 3 means three reads and three ticks.
    if (event.kind == driver::event_kind::tick) {
      for (std::uint32_t tick = 0; tick < event.count; ++tick) {
        pc.application_reads();
        core.tick();
      }
    } else {
      player.play(event);
    }
    if (event.kind == driver::event_kind::screen) {
      result.screens.push_back({pc.cells, core.open_menu(), core.highlighted_item(),
                                core.cursor_in_force(), event.line});
    }
  }
  // A script error ends the loop just as the end of the script does. Events before the bad line
  // have been played, and their effects stay in the result.
  if (reader.failed()) {
    result.error = "line " + std::to_string(reader.error_line()) + ": " + reader.error();
  }
  result.waiting_keys = core.waiting_keys();
  result.idle = core.idle();
  // No tick follows this read, so keys gets what had already reached the buffer and nothing the
  // core still holds.
  pc.application_reads();
  result.keys = pc.read_keys;
  return result;
}

driver_run_result run_source(const std::string& source, std::string_view script,
                             driver_run_settings settings) {
  return run_driver(menu_segment_of(compiled_image(source)), script, settings);
}

std::vector<std::uint16_t> keys_of(std::string_view characters) {
  std::vector<std::uint16_t> keys;
  // Where char is signed, characters from 0x80 up would be negative without the cast.
  for (char c : characters) keys.push_back(character_keystroke(static_cast<unsigned char>(c)));
  return keys;
}

std::string screen_characters(const driver_pc_simulated::screen_cells& cells) {
  std::string text;
  for (int row = 0; row < driver_pc_simulated::rows; ++row) {
    for (int column = 0; column < driver_pc_simulated::columns; ++column) {
      // The cast drops the attribute in the high byte: the cell 0x1E61 gives 0x61, an "a".
      const auto byte =
          static_cast<unsigned char>(cells[row * driver_pc_simulated::columns + column]);
      text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    }
    text += '\n';
  }
  return text;
}

// An unreadable image fails the test, but an index past the last menu only returns an empty
// preview.
previewed_menu preview_of(const std::vector<std::uint8_t>& image, std::size_t index) {
  const image_model::read_result read = read_image(image);
  EXPECT_TRUE(read.image.has_value());
  if (!read.image || index >= read.image->menus.size()) return {};
  const image_model::menu_block& menu = read.image->menus[index];
  const menu_box box =
      menu_box_from_image(menu.lines, menu.column, menu.row, read.image->options[6]);
  const screen_place place = place_of(box);
  return {place.column, place.row, menu.lines, box.reverse_video};
}

std::uint16_t menu_offset(const std::vector<std::uint8_t>& image, std::size_t index) {
  const image_model::read_result read = read_image(image);
  if (!read.image || index >= read.image->menus.size()) return 0;
  return read.image->menus[index].offset;
}

// Follows each mask's entry in the mouse table to the button block at that offset, then matches
// the target of its first action with the menus' offsets. Masks that share one block each get an
// entry, and a menu popped up by a later action is not reported.
std::vector<menu_button> menu_buttons(const std::vector<std::uint8_t>& image) {
  std::vector<menu_button> found;
  const image_model::read_result read = read_image(image);
  if (!read.image) return found;
  for (std::uint8_t mask = 1; mask < image_format::mouse_entries; ++mask) {
    for (const image_model::action_block& button : read.image->buttons) {
      if (button.offset != read.image->mouse_table[mask] || button.actions.empty()) continue;
      const image_model::action_entry& first = button.actions.front();
      for (std::size_t menu = 0; menu < read.image->menus.size(); ++menu) {
        if (first.kind == image_format::kind_menu &&
            first.target == read.image->menus[menu].offset) {
          found.push_back({mask, menu});
        }
      }
    }
  }
  return found;
}

}  // namespace kvr

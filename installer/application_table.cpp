/*
 * Finds an application's row by exact name and sizes the resident driver's menu memory. The two
 * words read from a menu program become the figures that the last function combines with the
 * graphics driver's cell size.
 */
#include "installer/application_table.h"

#include <algorithm>
#include <array>
#include <string>

namespace install {

const application_entry* find_application(std::string_view name) {
  const auto found =
      std::find_if(application_table.begin(), application_table.end(),
                   [name](const application_entry& entry) { return entry.name == name; });
  return found == application_table.end() ? nullptr : &*found;
}

bool is_framework(const application_entry& entry) {
  // Compares the shared array's address, not the name, so FRAMEWORK and FW both match.
  return entry.file_set.data() == file_sets::fw.data();
}

menu_word read_menu_word(platform& system, std::string_view file_name, std::uint32_t offset) {
  auto file = system.open_file(file_name);
  if (!file) {
    system.print("can't open " + std::string(file_name) + "\n");
    return {std::nullopt, false};
  }
  std::array<char, 2> bytes{};
  const bool complete = file->seek(offset) && file->read(bytes) == 2u;
  file->close();
  if (!complete) {
    system.print("\nInvalid file " + std::string(file_name) + " on Corvane Disk\n");
    return {std::nullopt, true};
  }
  // The casts stop a signed char such as C0h from spreading its sign over the high byte.
  return {static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[0]) |
                                     static_cast<std::uint8_t>(bytes[1]) << 8),
          true};
}

std::uint32_t menu_memory_figure(const menu_figures& menu,
                                 const std::optional<graphics_driver_record>& graphics) {
  if (!graphics) return menu.bytes;
  return (graphics->cell_bytes - 2u) * menu.cells + menu.bytes;
}

}  // namespace install

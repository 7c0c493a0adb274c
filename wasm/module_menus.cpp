// The page's menu screens and trials, over the menus of the last menu
// program compiled (kvr_compile) or opened (kvr_decompile).
//
//   kvr_menu_count()      how many menus
//   kvr_menu(i)           menu i drawn as --preview draws it: the text is its
//                         label (empty when the source gave none), the screen
//                         its cells
//   kvr_try_start()       a new trial, as kvr --try starts one
//   kvr_try_events()      plays the script of events in the input (the
//                         syntax of kvr --try --events): the text is every
//                         keystroke typed, as the source writes it, a line
//                         per event that typed, and "beep" lines; on a bad
//                         script "line N: ..." and nothing played
//   kvr_try_screen()      the trial's screen; the text says which menu is
//                         open ("2 3": menu 2, item 3, from 1; "" for none)
//   kvr_screen()          the 2000 cells of the last screen: byte, look
//                         (0 outside a box, 1 box normal, 2 box reverse)

#include <cstdint>
#include <utility>

#include "compiler/command_line.h"
#include "image/decompiler.h"
#include "image/image_reader.h"
#include "language/definitions.h"
#include "preview/screen.h"
#include "wasm/module_state.h"

#define KVR_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace kvr::wasm {

std::optional<loaded_program>& loaded() {
  static std::optional<loaded_program> instance;
  return instance;
}

// The trial started last, of the menus loaded now; none after a load.
std::optional<trial_run>& trial() {
  static std::optional<trial_run> instance;
  return instance;
}

std::vector<std::uint8_t>& screen_cells() {
  static std::vector<std::uint8_t> cells;
  return cells;
}

namespace {

// The label of each menu, in image order: the menu definition that wrote the
// menu's item table gave it. A walk rather than a hash: the module carries
// no hash table's code, and an image holds few menus.
std::vector<std::optional<std::string>> labels_of(const image_model::menu_image& image,
                                                  const definition_state* definitions) {
  std::vector<std::optional<std::string>> labels;
  for (const image_model::menu_block& menu : image.menus) {
    std::optional<std::string> label;
    for (std::size_t i = 0; definitions != nullptr && i < definitions->menus.size(); ++i) {
      const menu_definition& definition = definitions->menus[i];
      if (definition.image_offset == menu.item_table && definition.label != nullptr) {
        label = std::string(definition.label->name());
      }
    }
    labels.push_back(std::move(label));
  }
  return labels;
}

void keep_screen(const screen& shown) {
  std::vector<std::uint8_t>& cells = screen_cells();
  cells.clear();
  for (const screen_cell& cell : shown.cells) {
    cells.push_back(cell.byte);
    cells.push_back(static_cast<std::uint8_t>(cell.look));
  }
}

std::string number_text(std::uint32_t value) { return image_model::decimal_text(value); }

constexpr std::int32_t status_done = 0;
constexpr std::int32_t status_refused = 1;

}  // namespace

void load_program(std::span<const std::uint8_t> program, const definition_state* definitions) {
  trial().reset();
  loaded().reset();
  image_model::read_result read = read_menu_program(program);
  if (!read.image) return;
  const auto bytes = program.subspan(read.image_start);
  std::vector<std::optional<std::string>> labels = labels_of(*read.image, definitions);
  loaded() =
      loaded_program{std::move(*read.image), {bytes.begin(), bytes.end()}, std::move(labels)};
}

}  // namespace kvr::wasm

using namespace kvr;
using namespace kvr::wasm;

KVR_EXPORT("kvr_menu_count") std::uint32_t kvr_menu_count() {
  return loaded() ? static_cast<std::uint32_t>(loaded()->image.menus.size()) : 0;
}

KVR_EXPORT("kvr_menu") std::int32_t kvr_menu(std::uint32_t index) {
  request& now = current();
  now.text.clear();
  if (!loaded() || index >= loaded()->image.menus.size()) return status_refused;
  const image_model::menu_image& image = loaded()->image;
  const image_model::menu_block& menu = image.menus[index];
  keep_screen(draw_menu(
      menu_box_from_image(menu.lines, menu.column, menu.row, image.options[reverse_video])));
  if (loaded()->menu_labels[index]) now.text = *loaded()->menu_labels[index];
  return status_done;
}

KVR_EXPORT("kvr_try_start") std::int32_t kvr_try_start() {
  if (!loaded()) return status_refused;
  trial().reset();
  trial().emplace(loaded()->image_bytes, loaded()->image);
  return status_done;
}

KVR_EXPORT("kvr_try_events") std::int32_t kvr_try_events() {
  request& now = current();
  now.text.clear();
  if (!trial()) return status_refused;
  trial_run& run = *trial();
  // Every event is read before any is played, as kvr --try reads its script.
  driver::event_script_reader reader(now.input.data(),
                                     static_cast<std::uint32_t>(now.input.size()));
  std::vector<driver::script_event> events;
  driver::script_event event;
  while (reader.next(event)) events.push_back(event);
  if (reader.failed()) {
    now.text = "line " + number_text(reader.error_line()) + ": " + reader.error();
    return status_refused;
  }
  for (const driver::script_event& each : events) {
    run.player.play(each);
    const std::vector<std::uint16_t> typed = run.trial.take_typed();
    if (!typed.empty()) now.text += keystrokes_as_written(typed) + "\n";
    for (int beeps = run.trial.take_beeps(); beeps > 0; --beeps) now.text += "beep\n";
  }
  return status_done;
}

KVR_EXPORT("kvr_try_screen") std::int32_t kvr_try_screen() {
  request& now = current();
  now.text.clear();
  if (!trial()) return status_refused;
  const driver::driver_core& core = trial()->trial.core();
  keep_screen(trial()->trial.shown());
  const auto& menus = loaded()->image.menus;
  for (std::size_t i = 0; i < menus.size(); ++i) {
    if (!core.idle() && menus[i].offset == core.open_menu()) {
      now.text = number_text(static_cast<std::uint32_t>(i + 1)) + " " +
                 number_text(static_cast<std::uint32_t>(core.highlighted_item() + 1));
    }
  }
  return status_done;
}

KVR_EXPORT("kvr_screen") const std::uint8_t* kvr_screen() { return screen_cells().data(); }

// kvr --try's mickeys for a move by one column and by one row.
KVR_EXPORT("kvr_mickeys_per_column") std::int32_t kvr_mickeys_per_column() {
  return mickey_scale{}.per_column;
}
KVR_EXPORT("kvr_mickeys_per_row") std::int32_t kvr_mickeys_per_row() {
  return mickey_scale{}.per_row;
}

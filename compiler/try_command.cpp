/*
 * Runs a menu trial live on the terminal or from a script of events. A script is read whole, then
 * parsed, with the pointer followed through its moves, and only then are the menus loaded and the
 * events played into the driver core. What the menus typed, the beeps and the requested screens
 * come out as text after the event that caused them. A failure at any stage before playing is
 * reported and ends the run with exit_not_generated.
 */
#include "compiler/try_command.h"

#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "compiler/exit_status.h"
#include "compiler/input_file.h"
#include "compiler/menu_trial.h"
#include "compiler/preview_commands.h"
#include "compiler/terminal_output.h"
#include "compiler/trial_text.h"
#include "compiler/try_terminal.h"
#include "compiler/utf8_locale.h"
#include "driver/event_script.h"
#include "image/decompiler.h"
#include "preview/screen_text.h"

namespace kvr {

namespace {

// Longer scripts are refused rather than read whole.
constexpr std::size_t longest_script = 16 * 1024 * 1024;

// Gives the raw text or, after writing the reason to `err`, nothing. The length is judged later,
// in read_events, for standard input and files alike.
std::optional<std::string> read_script(const std::string& name, std::istream& in,
                                       std::ostream& err) {
  if (name == "-") {
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) {
      err << "kvr: the events cannot be read from standard input\n";
      return std::nullopt;
    }
    return text;
  }
  // The extra byte lets a file over the limit show itself as longer than longest_script, which is
  // what read_events tests.
  const input_file_bytes file = read_regular_file(name, longest_script + 1);
  if (!file.bytes) {
    err << "kvr: " << name << " " << file.failure << "\n";
    return std::nullopt;
  }
  return std::string(file.bytes->begin(), file.bytes->end());
}

// Where the mouse's pointer stands, in mickeys from the screen's upper-left
// corner: as for the terminal's mouse, it stays on the 80 x 25 screen, one
// cell being `scale` mickeys wide and high. It starts in the middle, where
// a mouse driver's reset puts it.
class script_pointer {
 public:
  // The division comes first, so the pointer starts on a cell's upper-left corner: at 8 mickeys a
  // cell, column 40 and row 12 give x 320 and y 96.
  explicit script_pointer(const mickey_scale& scale)
      : scale_(scale),
        x_(screen_columns / 2 * scale.per_column),
        y_(screen_rows / 2 * scale.per_row) {}

  // Moves the pointer; a message when that takes it off the screen.
  std::optional<std::string> move(std::int32_t dx, std::int32_t dy) {
    // The sum is made in 64 bits, so that a dx or dy near the 32-bit limits cannot overflow before
    // the range check.
    const std::int64_t x = x_ + std::int64_t{dx};
    const std::int64_t y = y_ + std::int64_t{dy};
    const std::int64_t width = std::int64_t{screen_columns} * scale_.per_column;
    const std::int64_t height = std::int64_t{screen_rows} * scale_.per_row;
    // The far edges are outside: at 8 mickeys a column, x runs from 0 to 639. A refused move
    // changes nothing, so the message names the cell the pointer was in before it.
    if (x < 0 || x >= width || y < 0 || y >= height) {
      return "the move takes the pointer off the screen, from column " + std::to_string(column()) +
             ", row " + std::to_string(row()) + " (the screen is " + std::to_string(width) + " x " +
             std::to_string(height) + " mickeys: 80 x 25 cells of " +
             std::to_string(scale_.per_column) + " x " + std::to_string(scale_.per_row) + ")";
    }
    x_ = x;
    y_ = y;
    return std::nullopt;
  }

 private:
  // x_ and y_ are never negative, so the division rounds down to the cell: x 327 at 8 mickeys a
  // column is still column 40.
  std::int64_t column() const { return x_ / scale_.per_column; }
  std::int64_t row() const { return y_ / scale_.per_row; }

  mickey_scale scale_;
  std::int64_t x_;
  std::int64_t y_;
};

// Every event of the script, or a message "NAME:LINE: ..." for the first
// that cannot be played: nothing runs before the whole script is known good.
std::optional<std::vector<driver::script_event>> read_events(const std::string& name,
                                                             const std::string& text,
                                                             const mickey_scale& scale,
                                                             std::ostream& err) {
  const std::string shown_name = name == "-" ? "standard input" : name;
  // This check comes before the reader is made, so the length is known to fit the 32-bit count it
  // is given.
  if (text.size() > longest_script) {
    err << "kvr: " << shown_name << " is longer than " << longest_script << " bytes\n";
    return std::nullopt;
  }
  driver::event_script_reader reader(text.data(), static_cast<std::uint32_t>(text.size()));
  script_pointer pointer(scale);
  std::vector<driver::script_event> events;
  driver::script_event event;
  // next() returns false both at the end of the script and at an error; failed() after the loop
  // tells them apart. Moves are checked as they are read, so the first bad line in script order is
  // the one reported.
  while (reader.next(event)) {
    // Only moves change the simulated pointer; events of other kinds are kept without a check
    // here.
    if (event.kind == driver::event_kind::move) {
      if (auto refusal = pointer.move(event.dx, event.dy)) {
        err << "kvr: " << shown_name << ":" << event.line << ": " << *refusal << "\n";
        return std::nullopt;
      }
    }
    events.push_back(event);
  }
  if (reader.failed()) {
    err << "kvr: " << shown_name << ":" << reader.error_line() << ": " << reader.error() << "\n";
    return std::nullopt;
  }
  return events;
}

// "screen at line 7: menu main (1 of 9) open, item 3 highlighted; cursor cells"
std::string screen_heading(const loaded_menus& menus, const driver::driver_core& core,
                           std::uint32_t line) {
  // An idle core has no menu or cursor worth naming, so that case returns early. Otherwise the
  // open menu is found by comparing its offset with those in the image; when none matches, "no
  // menu open" stays.
  std::string heading = "screen at line " + std::to_string(line) + ": ";
  if (core.idle()) return heading + "the driver is idle (the image has no mouse definition)";
  const auto& all = menus.image.menus;
  std::string open = "no menu open";
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].offset != core.open_menu()) continue;
    const std::string number = std::to_string(i + 1) + " of " + std::to_string(all.size());
    // menu_labels must have an entry for each menu in the image, empty where the source gave no
    // label. The highlighted item is counted from 0 in the core and from 1 in the text.
    open = "menu " + (menus.menu_labels[i] ? *menus.menu_labels[i] + " (" + number + ")" : number) +
           " open, item " + std::to_string(core.highlighted_item() + 1) + " highlighted";
  }
  return heading + open + "; cursor " + cursor_name(menus, core.cursor_in_force());
}

int run_script(const loaded_menus& menus, const std::vector<driver::script_event>& events,
               bool colored, std::ostream& out) {
  menu_trial trial(menus.image_bytes, menus.image);
  // The player drives the core inside `trial`, so `trial` is declared first and outlives it.
  driver::event_player player(trial.core());
  const text_charset charset = utf8_locale() ? text_charset::utf8 : text_charset::ascii;
  const text_color look = colored ? text_color::terminal : text_color::plain;
  for (const driver::script_event& event : events) {
    player.play(event);
    // Typed keys and beeps are taken after each event, so they are printed before the output of
    // the next one. Within one event the keys come before the beeps, whichever happened first.
    const std::vector<std::uint16_t> typed = trial.take_typed();
    if (!typed.empty()) out << keystrokes_as_written(typed) << "\n";
    for (int beeps = trial.take_beeps(); beeps > 0; --beeps) out << "beep\n";
    // The screen is printed after the event has been played and its keys and beeps written, so it
    // shows the state at that point in the script.
    if (event.kind == driver::event_kind::screen) {
      out << screen_heading(menus, trial.core(), event.line) << "\n";
      write_own_controls(out, screen_text(trial.shown(), look, charset));
    }
  }
  return exit_generated;
}

}  // namespace

int run_try(const command_line& command, bool colored, std::istream& in, std::ostream& out,
            std::ostream& err) {
  // The command line must have at least one operand; front() on an empty list is undefined.
  const std::string& file = command.operands.front();
  const compile_options options{.diagnostics = command.diagnostics, .charset = command.charset};
  if (!command.events) {
    // The terminal is checked before load_menus, so an unsuitable one is reported without
    // compiling anything.
    if (auto refusal = terminal_refusal()) {
      err << "kvr: " << *refusal << "\n";
      return exit_not_generated;
    }
    const auto menus = load_menus(file, options, out, err);
    if (!menus) return exit_not_generated;
    return run_on_terminal(*menus, command.mickeys, colored, err);
  }
  // The script is read and checked before the menus, so that nothing is
  // compiled for a script that cannot run.
  const std::optional<std::string> text = read_script(*command.events, in, err);
  if (!text) return exit_not_generated;
  const auto events = read_events(*command.events, *text, command.mickeys, err);
  if (!events) return exit_not_generated;
  const auto menus = load_menus(file, options, out, err);
  if (!menus) return exit_not_generated;
  return run_script(*menus, *events, colored, out);
}

}  // namespace kvr

/*
 * Splits the command tail into words at blanks and slashes and turns them into settings, a later
 * switch overwriting an earlier one. Reading stops at the first word it cannot take: error and
 * wrong_word are then set, and the options hold what was read up to there. The file name and the
 * wrong word are views into the caller's tail, so its characters must outlive the result.
 */
#include "driver/dos/command_line.h"

namespace kvr::driver_dos {

namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Digits after "/m:"; false when there are none or the value passes 32 bits' worth of menu.
bool read_number(std::string_view digits, std::uint32_t& value) {
  if (digits.empty()) return false;
  std::uint32_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so number is at most 16777215 before the next multiplication by
    // ten, which therefore cannot overflow 32 bits.
    if (number > 0xFFFFFF) return false;
  }
  value = number;
  return true;
}

}  // namespace

command_line_result read_command_line(std::string_view tail) {
  command_line_result result;
  driver_options& options = result.options;
  std::size_t at = 0;
  while (at < tail.size()) {
    if (blank(tail[at])) {
      ++at;
      continue;
    }
    // A word ends at a blank or at the "/" of the next switch ("/1/m:1200").
    std::size_t end = at + 1;
    while (end < tail.size() && !blank(tail[end]) && tail[end] != '/') ++end;
    // The search began one past the word's start, so a leading "/" stays in its word and each pass
    // consumes at least one character, even for a lone "/".
    const std::string_view word = tail.substr(at, end - at);
    at = end;
    if (word[0] != '/') {
      if (!options.graphics_driver.empty()) {
        result.error = "Only one graphics driver file can be named";
        result.wrong_word = word;
        return result;
      }
      options.graphics_driver = word;
      continue;
    }
    const std::string_view rest = word.substr(1);
    const char letter = rest.empty() ? '\0' : lower(rest[0]);
    // Stays empty unless something follows the colon: "/m:" then gives read_number no digits, and
    // the word ends up as an unknown switch.
    const std::string_view value = rest.size() > 2 && rest[1] == ':' ? rest.substr(2) : "";
    if (rest.size() == 1 && (letter == '1' || letter == '2' || letter == 'd')) {
      options.port = letter == '1' ? 1 : letter == '2' ? 2 : 3;
    } else if (rest.size() == 1 && letter == 'b') {
      options.source = mouse_source::earlier_driver;
    } else if (rest.size() == 1 && (letter == '?' || letter == 'h')) {
      options.help = true;
    } else if (letter == 'm' && read_number(value, options.menu_space)) {
    } else if (letter == 'v' && !value.empty()) {
      // The video switch of MOUSE.BAT's graphics line: it concerns graphics menus only.
    } else {
      result.error = "Unknown switch";
      result.wrong_word = word;
      return result;
    }
  }
  return result;
}

std::string_view help_text() {
  return "Usage: TALVORIN [/1 | /2 | /D] [/B] [/m:BYTES] [GRAPHICS.BIN [/v:N]]\r\n"
         "TALVORIN /1    - Force Assignment to COM1\r\n"
         "TALVORIN /2    - Force Assignment to COM2\r\n"
         "TALVORIN /D    - Force Assignment to COMD (COM2's port on IRQ 4)\r\n"
         "TALVORIN /B    - Mouse from the driver loaded before (an emulator's)\r\n"
         "TALVORIN /m:N  - N bytes of menu space (MOUSE.BAT gives the figure)\r\n"
         "A graphics driver file and /v: are accepted; menus pop up in text modes only.\r\n";
}

}  // namespace kvr::driver_dos

/*
 * Assembles test sources as strings from a size or count alone, so equal arguments give equal
 * text. The builders driven by bytes repeat a fixed line or group of definitions until the size is
 * reached, then end the text. Most of those driven by a count number their labels and link each to
 * the next, the last one back to the first, so that a count of 1 or more leaves no reference
 * undefined. The skipped groups are plain runs of parentheses broken into lines.
 */
#include "bench/pathological_sources.h"

namespace kvr::bench {

namespace {

// Short enough lines that nothing is cut into pieces unless a source wants it.
constexpr std::size_t parentheses_per_line = 100;

// A number in seven places, so that ten times the count makes ten times the text.
std::string padded(std::size_t n) {
  // 42 becomes "0000042". The comparison comes before the subtraction because the sizes are
  // unsigned: eight digits would otherwise wrap round to a huge run of zeros; as it is they are
  // kept whole.
  std::string digits = std::to_string(n);
  return std::string(digits.size() < 7 ? 7 - digits.size() : 0, '0') + digits;
}

std::string repeated_lines(std::size_t count, std::string_view line) {
  std::string text;
  text.reserve(count * line.size());
  for (std::size_t i = 0; i < count; ++i) text += line;
  return text;
}

}  // namespace

// The size is tested before each trio of lines, so the text passes `bytes` by less than one trio;
// the spare 256 is for that and the mouse line. `bytes` must be at least 1, or the mouse line
// names a b0 that was never written.
std::string many_definitions(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 256);
  for (std::size_t n = 0; text.size() < bytes; ++n) {
    const std::string id = std::to_string(n);
    text += "m" + id + ": menu (title ('Menu " + id + "') item ('Save', keys ('/fs' [enter]))\n";
    text += "    item ('Again', menu (m" + id + ")) item ('Button', button (b" + id + ")))\n";
    text += "b" + id + ": button (keys ([esc] 'q'), menu (m" + id + "))\n";
  }
  return text + "mouse (left (b0))\n";
}

std::string comment_lines(std::size_t bytes) {
  constexpr std::string_view line = "; nothing to see here, only a comment of ordinary length\n";
  // The extra line makes up for the rounding down: 6000 bytes ask for 6000 / 57 + 1 = 106 lines,
  // 6042 bytes. A caller that cuts the result to an exact length needs it to be no shorter than
  // `bytes`.
  return repeated_lines(bytes / line.size() + 1, line) + "c: cursor () mouse (cursor (c))\n";
}

std::string one_long_line(std::size_t bytes) {
  constexpr std::string_view statement = "sensitivity (1 1) ";
  return repeated_lines(bytes / statement.size() + 1, statement) + "\n";
}

std::string many_labels(std::size_t count) {
  std::string text;
  for (std::size_t n = 0; n < count; ++n) {
    // With a count of 3 the references run l0 to l1, l1 to l2 and l2 back to l0.
    text += "l" + padded(n) + ": button (button (l" + padded((n + 1) % count) + "))\n";
  }
  return text + "mouse (left (l" + padded(0) + "))\n";
}

std::string nested_skipped_group(std::size_t depth) {
  std::string text = "invalid ";
  for (std::size_t i = 0; i < depth; ++i) {
    text += '(';
    // The line breaks fall after parentheses 1, 101, 201 and so on, which keeps the depth from
    // also making a very long line.
    if (i % parentheses_per_line == 0) text += "\n";
  }
  for (std::size_t i = 0; i < depth; ++i) {
    text += ')';
    if (i % parentheses_per_line == 0) text += "\n";
  }
  return text + "\nc: cursor () mouse (cursor (c))\n";
}

std::string unclosed_skipped_group(std::size_t depth) {
  std::string text = "invalid ";
  for (std::size_t i = 0; i < depth; ++i) {
    text += '(';
    if (i % parentheses_per_line == 0) text += "\n";
  }
  return text;
}

std::string wide_menus(std::size_t count) {
  std::string text;
  for (std::size_t n = 0; n < count; ++n) {
    text += "m" + std::to_string(n) + ": menu (width (32767) item ('x'))\n";
  }
  return text;
}

std::string many_sequences(std::size_t count) {
  std::string text;
  for (std::size_t n = 0; n < count; ++n) {
    // Every count gets its own digits, so that no two sequences are equal.
    text += "k" + padded(n) + ": button (keys ('" + padded(n) + "' [enter]) button (k" +
            padded((n + 1) % count) + "))\n";
  }
  return text + "mouse (left (k" + padded(0) + "))\n";
}

std::string many_menu_items(std::size_t count) {
  constexpr std::size_t items_per_menu = 20;
  // Rounds up, and each menu is filled: 300 items make 15 menus, 301 make 16 with 320 items.
  const std::size_t menus = (count + items_per_menu - 1) / items_per_menu;
  std::string text;
  for (std::size_t m = 0; m < menus; ++m) {
    const std::string next = "m" + padded((m + 1) % menus);
    text += "m" + padded(m) + ": menu (title ('Menu " + padded(m) + "')\n";
    for (std::size_t i = 0; i < items_per_menu; ++i) {
      text += "  item ('Item " + std::to_string(i) + "', menu (" + next + "))\n";
    }
    text += ")\n";
  }
  return text + "b: button (menu (m" + padded(0) + ")) mouse (left (b))\n";
}

std::string small_program() {
  std::string text =
      "comment('Spreadsheet menus loaded.')\n"
      "exitmenu('Back to the sheet')\n"
      "sensitivity(12, 8)          ; columns are wider than rows are tall\n"
      "cells:   cursor(up([up]) down([down]) left([left]) right([right]))\n"
      "screens: cursor(up([pgup]) down([pgdn]) left([s-tab]) right([tab]) sensitivity(30, 20))\n"
      "enter_key:  button(keys([enter]))\n"
      "escape_key: button(keys([esc]))\n"
      "pop_main:   button(menu(main))\n"
      "mouse(cursor(cells) left(enter_key) right(escape_key) leftright(pop_main))\n";
  text += "main: menu(title('Main') footer('Esc = back') position(upperleft (2, 3))\n";
  // This bound must match the loop that writes the submenus, or items here would name labels
  // without a definition.
  for (int m = 0; m < 12; ++m) {
    text += "  item('Menu " + std::to_string(m) + "...', menu(sub" + std::to_string(m) + "))\n";
  }
  text += "  item('Moving...', menu(moving)))\n";
  text +=
      "moving: menu(title('Mouse moves') item('One cell at a time', cursor(cells))\n"
      "             item('One screen at a time', cursor(screens)))\n";
  for (int m = 0; m < 12; ++m) {
    text += "sub" + std::to_string(m) + ": menu(title('Submenu " + std::to_string(m) + "')\n";
    for (int i = 0; i < 8; ++i) {
      text += "  item('Command " + std::to_string(i) + "', keys('/" + std::to_string(m) + "' [f" +
              std::to_string(i + 1) + "] [enter]))   ; a remark\n";
    }
    text += ")\n";
  }
  return text;
}

}  // namespace kvr::bench

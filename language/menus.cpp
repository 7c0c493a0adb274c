// The menu statement: a box of items, each with its actions. The writer
// frames the texts into the box's lines.
#include "language/menus.h"

#include <algorithm>

#include "language/keystrokes.h"
#include "language/keyword_tables.h"
#include "language/labels.h"
#include "language/statement_parsers.h"

namespace kvr {

namespace {

// The length is made an int because std::max needs both arguments of one type and the menu's width
// is an int.
int text_length(const stored_text& text) { return static_cast<int>(text.size()); }

// A repeated clause replaces the text, but the width only ever grows, so the replaced text still
// counts. A first title of 18 characters followed by "b" leaves 18 here, and 22 once parse_menu
// has added the frame.
void read_title_or_footer(parser& p, menu_definition& menu, stored_text& field,
                          text_view repeated_warning) {
  if (field) p.warning_at_cursor(repeated_warning);
  p.scan.open_group();
  field = read_text(p);
  p.scan.close_group();
  menu.width = std::max(menu.width, text_length(field));
}

// The exit item counts as a line of the box but is not added to the item run, so item_count is
// then one more than stored_items. It takes the exit text in force at this point of the source.
void add_exit_item(parser& p, menu_definition& menu) {
  menu.has_exit_item = true;
  menu.exit_text = p.defs.exit_text;
  menu.width = std::max(menu.width, text_length(menu.exit_text));
  ++menu.item_count;
}

}  // namespace

void read_menu_title(parser& p, menu_definition& menu) {
  read_title_or_footer(p, menu, menu.title, "Title already defined");
}

void read_menu_footer(parser& p, menu_definition& menu) {
  read_title_or_footer(p, menu, menu.footer, "Footer already defined");
}

// The menu's items are one run of the definitions' item runs, which
// parse_menu opens and closes.
void read_menu_item(parser& p, menu_definition& menu) {
  // Without an entry nothing is read or counted, so item_count stays in step with the run.
  menu_item* item = p.defs.item_runs.add();
  if (!item) return;
  p.scan.open_group();
  item->text = read_text(p);
  menu.width = std::max(menu.width, text_length(item->text));
  ++menu.item_count;
  p.scan.accept_literal(",");
  read_actions(p, *item);
}

void read_menu_width(parser& p, menu_definition& menu) {
  p.scan.open_group();
  if (const auto number = p.scan.read_number()) {
    // The clause gives the outer width, and parse_menu adds the 4 frame columns back later: 30
    // becomes 26 here and 30 again at the end. A number too small for the texts has no effect.
    menu.width = std::max(menu.width, *number - 4);
  } else {
    p.error_at_cursor("Invalid Menu Width");
  }
  p.scan.close_group();
}

void read_menu_position(parser& p, menu_definition& menu) {
  read_position_clause(p, false, {menu.position, menu.column, menu.row});
}

void parse_menu(parser& p) {
  menu_definition* made = p.defs.menus.add();
  if (!made) return;
  menu_definition& menu = *made;
  menu.label = take_pending_label(p, label_kind::menu, "Unlabeled Menu definition");
  p.defs.item_runs.begin_run();
  p.scan.open_group();
  read_list(p, [&] { return read_clause(p, menu_clauses, menu, "Invalid Menu definition"); });
  // This must come before the exit item is added, which would raise the count to 1 and hide an
  // empty menu.
  if (menu.item_count == 0) p.report.report_error_plain("No items defined for Menu");
  if (p.defs.options[expert_mode] == 0) add_exit_item(p, menu);
  // The run is taken only after the whole list has been read, so first_item points at the finished
  // run.
  const std::span<menu_item> items = p.defs.item_runs.run();
  menu.first_item = items.data();
  menu.stored_items = static_cast<std::uint32_t>(items.size());
  p.scan.close_group();
  menu.width += 4;
  if (menu.width > max_menu_width) {
    p.report.report_error_plain("Menu width exceeds screen size");
    p.report.note(nullptr,
                  "the menu is %d columns wide with its frame, and the screen has %d columns",
                  {menu.width, max_menu_width});
  }
  if (menu.item_count + 2 > max_menu_lines) {
    p.report.report_error_plain("Menu item count exceeds screen size");
    p.report.note(nullptr, "%d items and the frame take %d lines, and the screen has %d lines",
                  {menu.item_count, menu.item_count + 2, max_menu_lines});
  }
  // A menu that is too wide is reported but keeps its size, so the product can be large: 4 lines
  // of 32767 columns make 131068 cells. It is computed in 64 bits and capped at 65535, the most
  // the 16-bit option word can hold.
  const std::int64_t cells = static_cast<std::int64_t>(menu.item_count + 2) * menu.width;
  if (cells > p.defs.options[max_menu_cells]) {
    p.defs.options[max_menu_cells] =
        static_cast<std::uint16_t>(std::min<std::int64_t>(cells, 0xFFFF));
  }
}

}  // namespace kvr

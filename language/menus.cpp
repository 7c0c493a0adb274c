#include "language/menus.h"

#include <algorithm>

#include "language/keystrokes.h"
#include "language/keyword_tables.h"
#include "language/labels.h"
#include "language/statement_parsers.h"

namespace kvr {

namespace {

struct frame_characters {
  char left, fill, right;
};

// Code page 437 single-line box drawing.
constexpr frame_characters frame_of(frame_style style) {
  switch (style) {
    case frame_style::top:
      return {'\xDA', '\xC4', '\xBF'};
    case frame_style::item:
      return {'\xB3', ' ', '\xB3'};
    case frame_style::bottom:
      break;
  }
  return {'\xC0', '\xC4', '\xD9'};
}

int text_length(const std::optional<std::string>& text) {
  return text ? static_cast<int>(text->size()) : 0;
}

void read_title_or_footer(parser& p, menu_definition& menu, std::optional<std::string>& field,
                          std::string_view repeated_warning) {
  if (field) p.warning_at_cursor(repeated_warning);
  p.scan.expect_literal("(");
  field = read_text(p);
  p.scan.expect_literal(")");
  menu.width = std::max(menu.width, text_length(field));
}

void add_exit_item(parser& p, menu_definition& menu) {
  menu_item& exit_item = menu.items.emplace_back();
  exit_item.text = p.defs.exit_text;
  menu.width = std::max(menu.width, text_length(exit_item.text));
  ++menu.item_count;
}

// Renders every line of the box in advance: the image holds ready screen text.
void frame_menu(menu_definition& menu) {
  menu.title = frame_line(menu.title, menu.width, frame_style::top);
  menu.footer = frame_line(menu.footer, menu.width, frame_style::bottom);
  for (menu_item& item : menu.items)
    item.text = frame_line(item.text, menu.width, frame_style::item);
}

}  // namespace

std::string frame_line(const std::optional<std::string>& text, int width, frame_style style) {
  const frame_characters frame = frame_of(style);
  std::string line(static_cast<std::size_t>(std::max(width, 1)), frame.fill);
  line.front() = frame.left;
  if (width > 1) line.back() = frame.right;
  if (text) {
    const int n = static_cast<int>(text->size());
    const int start = width / 2 - n / 2;
    // The parser guarantees width >= n + 4, so the text never reaches a corner.
    if (start >= 1 && start + n < width) {
      line[start - 1] = ' ';
      line.replace(start, n, *text);
      line[start + n] = ' ';
    }
  }
  return line;
}

void read_menu_title(parser& p, menu_definition& menu) {
  read_title_or_footer(p, menu, menu.title, "Title already defined");
}

void read_menu_footer(parser& p, menu_definition& menu) {
  read_title_or_footer(p, menu, menu.footer, "Footer already defined");
}

void read_menu_item(parser& p, menu_definition& menu) {
  menu_item& item = menu.items.emplace_back();
  p.scan.expect_literal("(");
  item.text = read_text(p);
  menu.width = std::max(menu.width, text_length(item.text));
  ++menu.item_count;
  p.scan.accept_literal(",");
  read_actions(p, item);
}

void read_menu_width(parser& p, menu_definition& menu) {
  p.scan.expect_literal("(");
  if (const auto number = p.scan.read_number()) {
    menu.width = std::max(menu.width, *number - 4);
  } else {
    p.error_at_cursor("Invalid Menu Width");
  }
  p.scan.expect_literal(")");
}

void read_menu_position(parser& p, menu_definition& menu) {
  read_position_clause(p, false, {menu.position, menu.column, menu.row});
}

void parse_menu(parser& p) {
  menu_definition& menu = p.defs.menus.emplace_back();
  menu.label = take_pending_label(p, label_kind::menu, &menu, "Unlabeled Menu definition");
  p.scan.expect_literal("(");
  read_list(p, [&] { return read_clause(p, menu_clauses, menu, "Invalid Menu definition"); });
  if (menu.item_count == 0) p.report.report_error_plain("No items defined for Menu");
  if (p.defs.options[expert_mode] == 0) add_exit_item(p, menu);
  p.scan.expect_literal(")");
  menu.width += 4;
  if (menu.width > max_menu_width) p.report.report_error_plain("Menu width exceeds screen size");
  if (menu.item_count + 2 > max_menu_lines) {
    p.report.report_error_plain("Menu item count exceeds screen size");
  }
  // A box wider than the screen is an error and never reaches the image;
  // framing it would only spend memory in proportion to its width.
  if (menu.width <= max_menu_width) frame_menu(menu);
  const long cells = static_cast<long>(menu.item_count + 2) * menu.width;
  if (cells > p.defs.options[max_menu_cells]) {
    p.defs.options[max_menu_cells] = static_cast<std::uint16_t>(std::min(cells, 0xFFFFL));
  }
}

}  // namespace kvr

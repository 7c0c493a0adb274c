/*
 * Builds the markdown for a place in a document. A label is looked for first, and only where there
 * is none is the place read as a key name. A label with a menu shows its box in a code block,
 * other labels a single line. The box is drawn on a whole screen, from which the rows it touches
 * are kept. Names and key items go through to_utf8 on their way into the markdown, while the box
 * is already rendered as UTF-8.
 */
#include "lsp/hover.h"

#include <algorithm>

#include "lsp/cursor_context.h"
#include "lsp/key_names.h"
#include "lsp/label_queries.h"
#include "preview/screen_text.h"

namespace kvr::lsp {

namespace {

std::string axis_note(const menu_box& box) {
  if (box.column_by_driver && box.row_by_driver) return ", placed by the driver";
  if (box.column_by_driver) return ", column placed by the driver";
  if (box.row_by_driver) return ", row placed by the driver";
  return "";
}

// A code fence longer than any run of backticks in the menu's own text.
std::string fence_for(std::string_view text) {
  // A longest run of three backticks gives a fence of four; text without backticks still gets the
  // minimum of three.
  std::size_t longest = 0;
  for (std::size_t run = 0; const char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return std::string(std::max<std::size_t>(3, longest + 1), '`');
}

std::string menu_hover(const std::string& name, const menu_box& box) {
  const screen_place place = place_of(box);
  const std::string drawn = menu_box_text(box);
  const std::string fence = fence_for(drawn);
  // Each drawn row ends in a newline, so the closing fence starts on a line of its own.
  return "**menu** `" + name + "`: a " + std::to_string(box_width(box)) + " x " +
         std::to_string(box_height(box)) + " box at column " + std::to_string(place.column) +
         ", row " + std::to_string(place.row) + axis_note(box) + "\n\n" + fence + "text\n" + drawn +
         fence + "\n";
}

std::string label_hover(const document_text& text, const label_symbol& label) {
  if (label.menu) return menu_hover(text.to_utf8(label.name), *label.menu);
  std::string shown =
      "**" + std::string(kind_word(label.kind)) + "** label `" + text.to_utf8(label.name) + "`";
  if (!is_defined(label)) shown += ", not defined";
  return shown + "\n";
}

std::optional<hover_text> key_hover(const document_text& text, byte_place place) {
  const std::string_view line = text.source_line(place.line);
  place.column = std::min(place.column, line.size());
  const cursor_context context = context_at(text.source(), place);
  if (context.kind != place_kind::key_name) return std::nullopt;
  const std::size_t start = context.word_start;
  // Without a closing bracket find gives npos, and the min ends the item at the end of the line.
  const std::size_t end = std::min(line.find(']', start), line.size());
  const std::string_view item = line.substr(start, end - start);
  const std::optional<std::uint16_t> code = key_item_code(item);
  if (!code) return std::nullopt;
  // An item written as a number has no name for key_description to put in words.
  const std::string what = item.starts_with('&') ? "a key by its code" : key_description(item);
  return hover_text{"`[" + text.to_utf8(item) + "]` " + what + ": " + key_codes_text(*code) + "\n",
                    {{place.line, start}, {place.line, end}}};
}

}  // namespace

std::string menu_box_text(const menu_box& box) {
  const screen shown = draw_menu(box);
  const std::string full = screen_text(shown, text_color::plain, text_charset::utf8);
  std::string text;
  // Moves through the rendered text in step with the row counter, so each screen row must be
  // exactly one line of it.
  std::size_t line_start = 0;
  for (int row = 0; row < screen_rows; ++row) {
    const std::size_t line_end = full.find('\n', line_start);
    bool boxed = false;
    for (int column = 0; column < screen_columns; ++column) {
      // Judged by the cell's look rather than its character, so a blank cell inside the box still
      // counts as part of it.
      boxed = boxed || shown.at(column, row).look != cell_look::outside;
    }
    if (boxed) {
      std::string line = full.substr(line_start, line_end - line_start);
      // For a row of blanks only, npos + 1 wraps to 0 and the whole line is erased, leaving an
      // empty row.
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
    line_start = line_end + 1;
  }
  return text;
}

std::optional<hover_text> hover_at(const document_text& text, const source_analysis& analysis,
                                   byte_place place) {
  if (const auto label = label_at(text, analysis, place)) {
    return hover_text{label_hover(text, *label->label), label->range};
  }
  return key_hover(text, place);
}

}  // namespace kvr::lsp

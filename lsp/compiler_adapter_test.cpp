/*
 * Runs analyze_source on small sources in memory and checks the reports, label sites and menu
 * boxes it returns. Three of the tests share one faulty source and compute most expected columns
 * by searching its lines. Line numbers, label positions and the order of reports are written by
 * hand, so adding or moving a line means changing them too. Lines and columns of places count from
 * 0.
 */
#include "lsp/compiler_adapter.h"

#include <gtest/gtest.h>

#include <array>
#include <span>

namespace kvr::lsp {
namespace {

// Errors and warnings of every placing: at the scanner, at a statement, at a label.
constexpr std::array<std::string_view, 6> faulty_lines{
    "main: menu(title('Top') item('Go', menu(sub)) item('Bad', menu(nowhere)))",
    "sub: menu(position(upperleft(2, 3)) item('x', keys([f1])))",
    "unused: cursor()",
    "  menu()",
    "b: button(keys([nokey]))",
    "mouse(left(b))",
};

std::string joined(std::span<const std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) text.append(line).append("\r\n");
  return text;
}

// Gives the first occurrence, so the text must be long enough to pick out the right one.
std::size_t column_of(std::size_t line, std::string_view text) {
  return faulty_lines[line].find(text);
}

TEST(compiler_adapter, every_report_gets_a_place) {
  const source_analysis analysis = analyze_source(joined(faulty_lines));
  EXPECT_FALSE(analysis.generated);
  struct expected {
    severity level;
    std::string_view message;
    byte_place place;
    report_anchor anchor;
  };
  // Reports made while reading come first, then those about labels in the order of their first
  // mention: main, nowhere, unused. The first two share the place {3, 6}, just past "menu" after
  // two blanks, and differ only in their anchor.
  const expected reports[] = {
      {severity::warning, "Unlabeled Menu definition", {3, 6}, report_anchor::token},
      // Made at the end of the statement, with no place: the statement's keyword.
      {severity::error, "No items defined for Menu", {3, 6}, report_anchor::keyword_before},
      {severity::error, "Invalid keyname nokey", {4, column_of(4, "]")}, report_anchor::token},
      {severity::warning, "Label main is not referenced", {0, 0}, report_anchor::token},
      {severity::error,
       "Label nowhere is not defined",
       {0, column_of(0, "nowhere")},
       report_anchor::token},
      {severity::warning, "Label unused is not referenced", {2, 0}, report_anchor::token},
  };
  ASSERT_EQ(analysis.reports.size(), std::size(reports));
  for (std::size_t i = 0; i < std::size(reports); ++i) {
    const source_report& got = analysis.reports[i];
    EXPECT_EQ(got.level, reports[i].level) << i;
    EXPECT_EQ(got.message, reports[i].message) << i;
    EXPECT_EQ(got.place, reports[i].place) << got.message;
    EXPECT_EQ(got.anchor, reports[i].anchor) << got.message;
  }
}

TEST(compiler_adapter, labels_have_kinds_and_sites_in_source_order) {
  const source_analysis analysis = analyze_source(joined(faulty_lines));
  // The order is main, sub, nowhere, unused, b: sub comes second because the first line refers to
  // it before the second defines it.
  ASSERT_EQ(analysis.labels.size(), 5u);
  const label_symbol& sub = analysis.labels[1];
  EXPECT_EQ(sub.name, "sub");
  EXPECT_EQ(sub.kind, label_kind::menu);
  ASSERT_EQ(sub.sites.size(), 2u);
  EXPECT_EQ(sub.sites[0].place, (byte_place{0, column_of(0, "sub")}));
  EXPECT_EQ(sub.sites[0].use, label_use::reference);
  EXPECT_EQ(sub.sites[1].place, (byte_place{1, 0}));
  EXPECT_EQ(sub.sites[1].use, label_use::definition);
  const label_symbol& nowhere = analysis.labels[2];
  // The reference alone gives the label its kind; with no menu defined under it there is no box.
  EXPECT_EQ(nowhere.kind, label_kind::menu);
  EXPECT_FALSE(nowhere.menu);
  EXPECT_EQ(analysis.labels[3].kind, label_kind::cursor);
  EXPECT_EQ(analysis.labels[4].kind, label_kind::button);
  EXPECT_EQ(analysis.labels[4].sites.back().place, (byte_place{5, column_of(5, "b)")}));
}

TEST(compiler_adapter, a_labelled_menu_has_its_box_where_the_driver_puts_it) {
  const source_analysis analysis = analyze_source(joined(faulty_lines));
  const label_symbol& sub = analysis.labels[1];
  ASSERT_TRUE(sub.menu);
  // The item, the exit item and the two borders; 4 wider than "Exit Pop-up".
  ASSERT_EQ(sub.menu->lines.size(), 4u);
  EXPECT_EQ(box_width(*sub.menu), 15);
  // Two corners and 13 line characters make up the width of 15.
  EXPECT_EQ(sub.menu->lines[0], "\xDA" + std::string(13, '\xC4') + "\xBF");
  // The one-letter text is centred in the 13 inner cells, with 6 blanks on either side.
  EXPECT_EQ(sub.menu->lines[1], "\xB3      x      \xB3");
  // The clause upperleft(2, 3) gives the column first, then the row.
  EXPECT_EQ(place_of(*sub.menu).column, 2);
  EXPECT_EQ(place_of(*sub.menu).row, 3);
  // Without a position the driver centres it.
  ASSERT_TRUE(analysis.labels[0].menu);
  EXPECT_TRUE(analysis.labels[0].menu->column_by_driver);
}

TEST(compiler_adapter, a_sound_source_has_no_reports) {
  // Each label is both defined and referenced and the menu has an item, so not even a warning is
  // due.
  const source_analysis analysis =
      analyze_source("m: menu(item('a', keys('x')))\nb: button(menu(m))\nmouse(left(b))\n");
  EXPECT_TRUE(analysis.generated);
  EXPECT_TRUE(analysis.reports.empty());
  EXPECT_EQ(analysis.labels.size(), 2u);
}

}  // namespace
}  // namespace kvr::lsp

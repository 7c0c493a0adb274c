/*
 * Checks completion from end to end: a line with a "|" is added to a small labelled source, the
 * bar is taken out, the result is analyzed, and the proposals for the bar's place are compared.
 * The cases go from keywords by place and prefix, through labels by kind, to key names with their
 * descriptions. Word lists are compared in order, so moving a row in a keyword table can break an
 * expected value.
 */
#include "lsp/completion.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kvr::lsp {
namespace {

// Ends with a line feed, so the line under test stands on its own. It defines labels of the menu,
// cursor and button kinds, which lets a test see that the other kinds stay out.
constexpr std::string_view labelled_source =
    "main: menu(item('Go', menu(sub)))\n"
    "sub: menu(item('x', keys('x')))\n"
    "cells: cursor(up([up]))\n"
    "b: button(menu(main))\n"
    "mouse(left(b) cursor(cells))\n";

struct completed {
  byte_place replace_from;
  std::vector<completion_item> items;

  std::vector<std::string> labels() const {
    std::vector<std::string> words;
    for (const completion_item& item : items) words.push_back(item.label);
    return words;
  }
};

// Completes at the "|" of a line added to `labelled_source`.
completed complete_at(std::string_view line) {
  const std::size_t column = line.find('|');
  std::string text(labelled_source);
  text.append(line.substr(0, column)).append(line.substr(column + 1));
  const document_text doc(text, charset::cp437);
  // The added line is the document's last, and as the text before the bar is ASCII, its offset in
  // the line is also the byte column.
  const byte_place place{doc.line_count() - 1, column};
  completion_list list = complete(doc, place, analyze_source(doc.source()));
  return {list.replace_from, std::move(list.items)};
}

using words = std::vector<std::string>;

TEST(completion, offers_words_of_the_place_that_begin_as_written) {
  const struct {
    const char* line;
    words expected;
  } rows[] = {
      {"MO|", {"mouse"}},
      {"x: menu(t|", {"title"}},
      {"x: menu(item('y', |", {"keys", "menu", "cursor", "button"}},
      {"c: cursor(s|", {"sensitivity"}},
      {"mouse(middle|", {"middle", "middleright"}},
      {"reversevideo(|", {"yes", "no"}},
      {"x: menu(position(center|", {"centerleft", "centercenter", "centerright"}},
      {"position(center|", {"centerleft", "centercenter", "centerright", "center"}},
      {"x: menu(title('t|", {}},
  };
  for (const auto& row : rows) EXPECT_EQ(complete_at(row.line).labels(), row.expected) << row.line;
}

TEST(completion, offers_labels_of_the_kind_the_place_takes) {
  EXPECT_EQ(complete_at("b2: button(menu(|").labels(), (words{"main", "sub"}));
  EXPECT_EQ(complete_at("b2: button(menu(S|").labels(), (words{"sub"}));
  EXPECT_EQ(complete_at("b2: button(cursor(|").labels(), (words{"cells"}));
  EXPECT_EQ(complete_at("mouse(right(|").labels(), (words{"b"}));
  // "b2" is among them because the tested line itself defines it, away from the cursor.
  words combinations_and_buttons{"right",     "middle",     "middleright",     "left",
                                 "leftright", "leftmiddle", "leftmiddleright", "b",
                                 "b2"};
  EXPECT_EQ(complete_at("b2: button(button(|").labels(), combinations_and_buttons);
  EXPECT_EQ(complete_at("b2: button(button(left=|").labels(), (words{"b", "b2"}));
  // The label being written is no proposal; one written elsewhere too is.
  EXPECT_EQ(complete_at("b2: button(menu(newname|").labels(), words{});
  // "nowhere" stands away from the cursor and so is offered, while "now" stands only at it and is
  // left out.
  const completed undefined = complete_at("b2: button(menu(nowhere) menu(now|");
  ASSERT_EQ(undefined.items.size(), 1u);
  EXPECT_EQ(undefined.items[0].detail, "menu label, not defined");
}

TEST(completion, offers_key_names_with_the_key_each_is) {
  const completed keys = complete_at("b2: button(keys('a' [c-f|");
  EXPECT_EQ(keys.items.size(), 11u);  // c-f1 ... c-f10 and c-f
  EXPECT_EQ(keys.replace_from.column, std::string_view("b2: button(keys('a' [").size());
  const auto f1 = std::find_if(keys.items.begin(), keys.items.end(),
                               [](const completion_item& item) { return item.label == "c-f1"; });
  ASSERT_NE(f1, keys.items.end());
  EXPECT_EQ(f1->detail, "Ctrl+F1: scan code 5Eh, character code 00h");
  EXPECT_EQ(f1->kind, completion_kind::key_name);
  // With nothing written after "[", the whole key name table comes back.
  EXPECT_EQ(complete_at("b2: button(keys([|").items.size(), 137u);
}

}  // namespace
}  // namespace kvr::lsp

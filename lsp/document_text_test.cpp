#include "lsp/document_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace kvr::lsp {
namespace {

TEST(document_text, source_bytes_in_each_charset) {
  struct row {
    const char* text;
    charset set;
    std::string source;
  };
  const row rows[] = {
      {"item('Caf\u00e9')", charset::cp437, "item('Caf\x82')"},
      // Box drawing, a control character's glyph, and one with no form at all.
      {"\u250c\u2500\u2510 \u263a \U0001F600", charset::cp437, "\xDA\xC4\xBF \x01 ?"},
      {"\t\x01\x7f", charset::cp437, "\t\x01\x7f"},
      {"Caf\u00e9 \U0001F600", charset::utf8, "Caf\u00e9 \U0001F600"},
      {"a\r\nb\rc", charset::cp437, "a\r\nb\rc"},
      // Bytes that are no UTF-8 (the surrogate U+DFFF) are each a "?".
      {"a\xED\xBF\xBF"
       "b",
       charset::cp437, "a???b"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(document_text(r.text, r.set).source(), r.source) << r.text;
  }
}

TEST(document_text, lines_as_the_compiler_counts_them) {
  const document_text doc("ab\r\ncd\re\n\nlast", charset::cp437);
  ASSERT_EQ(doc.line_count(), 4u);
  EXPECT_EQ(doc.source_line(0), "ab");
  EXPECT_EQ(doc.source_line(1), "cd\re");  // a lone CR is a byte of the line
  EXPECT_EQ(doc.source_line(2), "");
  EXPECT_EQ(doc.source_line(3), "last");
  EXPECT_EQ(doc.source_line(4), "");
  EXPECT_EQ(doc.source_offset({1, 3}), 7u);
  EXPECT_EQ(doc.source_offset({1, 99}), 8u);
  EXPECT_EQ(doc.source_offset({9, 0}), doc.source().size());

  // Lines after characters that code page 437 holds in one byte.
  const document_text shifted("\u00e9\r\n\u2502b\r\u00e9\n\nc\u00e9", charset::cp437);
  ASSERT_EQ(shifted.line_count(), 4u);
  EXPECT_EQ(shifted.source_line(0), "\x82");
  EXPECT_EQ(shifted.source_line(1),
            "\xB3"
            "b\r\x82");
  EXPECT_EQ(shifted.source_line(2), "");
  EXPECT_EQ(shifted.source_line(3), "c\x82");
  EXPECT_EQ(shifted.source_offset({3, 1}), 10u);
}

// Each row: a byte place and the protocol position of the same character.
TEST(document_text, places_and_positions_name_the_same_character) {
  struct row {
    const char* text;
    charset set;
    byte_place place;
    protocol_position position;
  };
  const row rows[] = {
      // One byte, one or two UTF-16 units.
      {"a\u00e9b", charset::cp437, {0, 2}, {0, 2}},
      {"a\U0001F600b", charset::cp437, {0, 2}, {0, 3}},
      // UTF-8: bytes and units part ways.
      {"a\u00e9b", charset::utf8, {0, 3}, {0, 2}},
      {"a\U0001F600b", charset::utf8, {0, 5}, {0, 3}},
      {"x\n\u20ac\u20acy", charset::utf8, {1, 6}, {1, 2}},
      // CR LF ends both kinds of line; a lone CR only the editor's.
      {"ab\r\ncd", charset::cp437, {1, 1}, {1, 1}},
      {"ab\rcd\nef", charset::cp437, {0, 4}, {1, 1}},
      {"ab\rcd\nef", charset::cp437, {1, 1}, {2, 1}},
  };
  for (const row& r : rows) {
    const document_text doc(r.text, r.set);
    EXPECT_EQ(doc.to_protocol(r.place), r.position) << r.text;
    EXPECT_EQ(doc.to_source(r.position), r.place) << r.text;
  }
}

TEST(document_text, every_character_start_maps_there_and_back) {
  const char* text = "\u00e9t\u00e9 \U0001F600;\r\n\tq\rr\u2502\n\nz\xff\xfe";
  for (const charset set : {charset::cp437, charset::utf8}) {
    const document_text doc(text, set);
    for (std::size_t line = 0; line < doc.line_count(); ++line) {
      const std::string_view bytes = doc.source_line(line);
      for (std::size_t column = 0; column <= bytes.size(); ++column) {
        // In UTF-8 only a lead byte begins a character.
        if (set == charset::utf8 && column < bytes.size() &&
            (static_cast<unsigned char>(bytes[column]) & 0xC0) == 0x80) {
          continue;
        }
        const protocol_position position = doc.to_protocol({line, column});
        EXPECT_EQ(doc.to_source(position), (byte_place{line, column}))
            << "line " << line << " column " << column;
      }
    }
  }
}

// A place is worked out the same whatever was asked for before it.
TEST(document_text, places_asked_for_in_any_order_map_alike) {
  const char* text = "\u00e9a\rb\U0001F600c\u2502\nd";
  for (const charset set : {charset::cp437, charset::utf8}) {
    const document_text doc(text, set);
    const std::size_t columns = doc.source_line(0).size();
    std::vector<protocol_position> forward;
    for (std::size_t column = 0; column <= columns + 1; ++column) {
      forward.push_back(doc.to_protocol({0, column}));
    }
    for (std::size_t column = columns + 2; column-- > 0;) {
      EXPECT_EQ(doc.to_protocol({0, column}), forward[column]) << column;
      // Each fresh, and after a place on another line.
      EXPECT_EQ(document_text(text, set).to_protocol({0, column}), forward[column]) << column;
      EXPECT_EQ(doc.to_protocol({1, 1}), (protocol_position{2, 1}));
      EXPECT_EQ(doc.to_protocol({0, column}), forward[column]) << column;
    }
  }
}

TEST(document_text, out_of_range_places_are_clamped) {
  const document_text doc("ab\n\U0001F600cd", charset::utf8);
  EXPECT_EQ(doc.to_protocol({0, 50}), (protocol_position{0, 2}));
  EXPECT_EQ(doc.to_protocol({7, 0}), (protocol_position{1, 4}));
  EXPECT_EQ(doc.end(), (protocol_position{1, 4}));
  EXPECT_EQ(doc.to_source({0, 99}), (byte_place{0, 2}));
  EXPECT_EQ(doc.to_source({5, 0}), (byte_place{1, 6}));
  EXPECT_EQ(doc.to_source({-3, -1}), (byte_place{0, 0}));
  // Inside the surrogate pair: the character's start.
  EXPECT_EQ(doc.to_source({1, 1}), (byte_place{1, 0}));
  EXPECT_EQ(doc.text_offset({1, 2}), 7u);
  EXPECT_EQ(doc.text_offset({1, 99}), doc.text().size());
}

TEST(document_text, source_bytes_read_back_as_utf8) {
  EXPECT_EQ(document_text("", charset::cp437).to_utf8("Caf\x82 \xDA"), "Caf\u00e9 \u250c");
  EXPECT_EQ(document_text("", charset::utf8).to_utf8("Caf\u00e9"), "Caf\u00e9");
  EXPECT_EQ(cp437_byte(U'\u00e9'), 0x82);
  EXPECT_EQ(cp437_byte(U'\u263a'), 0x01);
  EXPECT_EQ(cp437_byte(U'\u20ac'), '?');
}

}  // namespace
}  // namespace kvr::lsp

// The notes and advice of the editor form, which the DOS form never prints.
#include "language/report_notes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "compiler/compilation.h"
#include "compiler/host_streams.h"

namespace kvr {
namespace {

// The results of one compilation, copied out so that they outlive the sinks and the compilation
// that made them. In the gnu form advice appears in printed and counts as a warning.
struct compiled {
  std::string printed;
  std::string advice;  // what the DOS form writes aside
  std::int64_t errors = 0;
  std::int64_t warnings = 0;
};

// Compiles a source held in memory under the fixed name M.KVR, which is why the expected reports
// begin with it. The defaults match a run where the source is read as code page 437 and no UTF-8
// advice is wanted.
compiled compile(std::string_view source, diagnostic_format format, bool utf8_advice = false,
                 source_charset charset = source_charset::cp437) {
  memory_source bytes(source);
  string_sink out;
  string_sink advice;
  program_bytes program;
  compile_options options;
  options.diagnostics = format;
  options.source_name = "M.KVR";
  options.charset = charset;
  options.utf8_advice = utf8_advice;
  // A sink separate from out, so that a test can tell what was written aside from what was
  // printed.
  options.advice = &advice;
  compilation run(bytes, out, options);
  run.compile(program);
  // The counts are read after compile has run, and both texts are copied before the local sinks go
  // away.
  return {out.text(), advice.text(), run.report().error_count(), run.report().warning_count()};
}

std::string gnu_reports(std::string_view source) {
  return compile(source, diagnostic_format::gnu).printed;
}

// One faulty source with the reports it must give. The expected text may be a part of the output,
// so a case can leave out the error line and check the note alone.
struct wrong_source {
  const char* what;
  std::string_view source;
  // The lines that must stand together in the editor form's reports.
  std::string_view expected;
};

// Places are line and column, both counted from 1; in "m: menu(" the bracket is at 1:8. An error
// and its notes are matched as one string, so their order and adjacency are checked too. The width
// case adds up as 80 characters of item text and 4 columns for the frame, 84 in all. The wholly
// empty source gives reports with no line or column.
TEST(report_notes, each_error_names_what_it_found_what_could_stand_there_and_where) {
  const wrong_source cases[] = {
      {"a misspelt clause", "m: menu(\n  itme('Directory', keys('dir')))\nmouse(left(m))\n",
       "M.KVR:2:3: error: Invalid Menu definition\n"
       "M.KVR:2:3: note: found 'itme'; a menu takes title, footer, item, width or position; did "
       "you mean 'item'?\n"},
      {"a misspelt statement", "menuu x\n",
       "M.KVR:1:1: error: Invalid statement\n"
       "M.KVR:1:1: note: found 'menuu'; a statement begins with sensitivity, hysteresis, "
       "reversevideo, fixedmenu, position, menucenter, enablebeep, enablekbdint, novicemode, "
       "expertmode, exitmenu, comment, cursor, button, menu, mouse or a label and ':'; did you "
       "mean 'menu'?\n"},
      {"a ')' left out on the line before",
       "m: menu(\n  item('A', keys('a')\n  item('B', keys('b')))\n",
       "M.KVR:3:3: error: Invalid Action definition\n"
       "M.KVR:3:3: note: found 'item'; the actions of an item or a button are keys, menu, "
       "cursor or button\n"
       "M.KVR:2:7: note: the '(' opened here is still open; a ')' may be missing\n"},
      {"the last ')' of the file left out", "m: menu(\n  item('A', keys('a'))\n",
       "M.KVR:2:7: error: Invalid Menu definition\n"
       "M.KVR:2:7: note: found the end of the source; a menu takes title, footer, item, width or "
       "position\n"
       "M.KVR:1:8: note: the '(' opened here is not closed when the source ends\n"},
      {"a missing ')' before a text", "exitmenu('Quit' 'Now')\n",
       "M.KVR:1:17: error: Missing required )\n"
       "M.KVR:1:17: note: found the text 'Now' where ')' was expected\n"
       "M.KVR:1:9: note: the '(' opened here is still open; a ')' may be missing\n"},
      {"a label defined twice", "m: menu(item('a', keys('a')))\nm: menu(item('b', keys('b')))\n",
       "M.KVR:2:8: error: Label defined multiple times\n"
       "M.KVR:1:1: note: label 'm' is defined first here\n"},
      {"a menu's label referred to as a button's",
       "m: menu(item('a', keys('a')))\nmouse(left(m))\n",
       "M.KVR:2:13: error: Label references different items\n"
       "M.KVR:2:13: note: label 'm' names a menu, and a button is referred to here\n"},
      {"a label referred to as a cursor and defined as a menu",
       "mouse(cursor(c))\nc: menu(item('a', keys('a')))\n",
       "M.KVR:2:8: error: Label definition different from reference\n"
       "M.KVR:2:8: note: label 'c' is referred to as a cursor, and defined here as a menu\n"},
      {"too many keystrokes", "b: button(keys('12345678901234567'))\n",
       "M.KVR:1:33: error: Maximum number of keystrokes exceeded\n"
       "M.KVR:1:33: note: a keystroke sequence holds at most 15 keystrokes\n"},
      {"a misspelt key name", "b: button(keys([entr]))\n",
       "M.KVR:1:21: error: Invalid keyname entr\n"
       "M.KVR:1:21: note: '[' takes one of the 137 key names, &d and a decimal code, or &h and "
       "a hexadecimal one; did you mean 'enter'?\n"},
      {"a misspelt mouse entry", "mouse(lfet(b))\n",
       "M.KVR:1:7: error: Invalid Mouse definition\n"
       "M.KVR:1:7: note: found 'lfet'; a mouse statement takes right, middle, middleright, "
       "left, leftright, leftmiddle, leftmiddleright or cursor; did you mean 'left'?\n"},
      {"a flag that is neither", "enablebeep(yse)\n",
       "M.KVR:1:12: error: Invalid Flag - `Yes' or `No' expected\n"
       "M.KVR:1:12: note: found 'yse'; the option takes yes or no; did you mean 'yes'?\n"},
      {"center in a menu's own position", "m: menu(position(center(1,1)) item('a', keys('a')))\n",
       "M.KVR:1:18: note: found 'center'; a position takes upperleft, uppercenter, upperright, "
       "centerleft, centercenter, centerright, lowerleft, lowercenter or lowerright\n"},
      {"a menu wider than the screen",
       "m: menu(item('12345678901234567890123456789012345678901234567890123456789012345678901234"
       "567890', keys('a')))\n",
       "note: the menu is 84 columns wide with its frame, and the screen has 80 columns\n"},
      {"an empty source", "",
       "M.KVR: error: Invalid statement\n"
       "M.KVR: note: the source holds no statement: it defines nothing\n"},
      {"a source of remarks only", "; nothing yet\n\n",
       "note: the source holds no statement: it defines nothing\n"},
  };
  for (const wrong_source& wrong : cases) {
    // Names the case in a failure message, since all cases fail at the same line of code.
    SCOPED_TRACE(wrong.what);
    const std::string printed = gnu_reports(wrong.source);
    EXPECT_NE(printed.find(wrong.expected), std::string::npos) << printed;
  }
}

// The DOS form prints the DOS compiler's reports and nothing of the notes.
TEST(report_notes, the_dos_form_prints_no_note) {
  // The source holds a misspelt clause and a label defined twice, both of which bring notes in the
  // gnu form.
  const std::string printed =
      compile("m: menu(\n  itme('x', keys('x')))\nm: menu(item('b', keys('b')))\n",
              diagnostic_format::dos_listing)
          .printed;
  EXPECT_EQ(printed.find("note"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("found"), std::string::npos) << printed;
  // Makes the two checks above mean something: without it, a compilation that printed nothing
  // would pass.
  EXPECT_NE(printed.find("Invalid Menu definition"), std::string::npos) << printed;
}

// Checks both sides of the limit: slips of one letter find their word, and text that resembles no
// word gives an empty result, which stands for no suggestion.
TEST(report_notes, the_nearest_word_is_near_enough_to_be_meant) {
  const std::string_view words[] = {"title", "footer", "item", "width", "position"};
  // Adapts the local array to the interface that nearest_word reads. It holds only a view, so
  // words must outlive it, as it does here.
  struct word_list final : word_choices {
    std::span<const std::string_view> words;
    std::size_t size() const override { return words.size(); }
    std::string_view word(std::size_t i) const override { return words[i]; }
  } list;
  list.words = words;
  EXPECT_EQ(nearest_word("itme", list), "item");
  // Two slips at once: the case differs and the last two letters are swapped. The answer comes
  // back in the list's own spelling.
  EXPECT_EQ(nearest_word("TITEL", list), "title");
  EXPECT_EQ(nearest_word("postion", list), "position");
  EXPECT_EQ(nearest_word("zzz", list), "");
  // Empty input must not be matched to the shortest word.
  EXPECT_EQ(nearest_word("", list), "");
  // Swapping two neighbouring letters counts as one change, not two replacements. This is what
  // brings itme within one step of item.
  EXPECT_EQ(word_distance("ab", "ba"), 1u);
  // Two letters replaced, k by s and e by i, and one g added at the end.
  EXPECT_EQ(word_distance("kitten", "sitting"), 3u);
}

// One source with the settings that decide whether advice is given. The UTF-8 advice depends on
// utf8_advice, while the dollar case gets its warning with that flag off.
struct advised_source {
  const char* what;
  std::string_view source;
  bool utf8_advice;
  source_charset charset;
  // The warning the editor form gives; empty: none of the advice.
  std::string_view expected;
};

// Advice is a warning in the editor form; the DOS form writes it aside, one
// gnu line each, and counts nothing, so that what it prints stays as it was.
TEST(source_advice, utf8_text_a_byte_order_mark_and_a_dollar_in_a_comment_are_named) {
  // The code page 437 case shows how the two encodings are told apart: 0xC9 would open a two-byte
  // UTF-8 sequence, but 0xCD is no continuation byte, so the text cannot be UTF-8. Plain ASCII is
  // valid in both and needs no advice. Columns point at the opening quote for text, 9 in
  // comment('...'), and at the character itself for a dollar.
  const advised_source cases[] = {
      {"UTF-8 text, no charset given", "comment('Caf\xC3\xA9 \xE2\x98\xBA')\n", true,
       source_charset::cp437,
       "M.KVR:1:9: warning: Quoted text is UTF-8: compile with --charset=utf-8 to show it as "
       "written\n"},
      {"UTF-8 keystrokes, no charset given", "b: button(keys('\xC3\xA9'))\n", true,
       source_charset::cp437, "M.KVR:1:16: warning: Quoted text is UTF-8"},
      {"UTF-8 text, cp437 given", "comment('Caf\xC3\xA9')\n", false, source_charset::cp437, ""},
      {"code page 437 text that is no UTF-8", "comment('\xC9\xCD\xBB')\n", true,
       source_charset::cp437, ""},
      {"ASCII text", "comment('Cafe')\n", true, source_charset::cp437, ""},
      {"a byte-order mark read as code page 437",
       "\xEF\xBB\xBF"
       "comment('x')\n",
       true, source_charset::cp437,
       "M.KVR:1:1: warning: The source begins with a UTF-8 byte-order mark, which "
       "--charset=utf-8 skips\n"},
      {"a dollar in a comment", "comment('Price: $5')\n", false, source_charset::cp437,
       "M.KVR:1:17: warning: A '$' in a comment ends its printout under DOS\n"},
  };
  for (const advised_source& advised : cases) {
    SCOPED_TRACE(advised.what);
    // The same source and settings run in both forms, so that differences can come only from the
    // form.
    const compiled gnu =
        compile(advised.source, diagnostic_format::gnu, advised.utf8_advice, advised.charset);
    const compiled dos = compile(advised.source, diagnostic_format::dos_listing,
                                 advised.utf8_advice, advised.charset);
    // With no advice expected, the gnu form must print no warning at all and the DOS form must
    // write nothing aside.
    if (advised.expected.empty()) {
      EXPECT_EQ(gnu.printed.find("warning"), std::string::npos) << gnu.printed;
      EXPECT_EQ(dos.advice, "");
      continue;
    }
    // The same line has to appear in the gnu form's reports and in the DOS form's separate sink,
    // but not in the DOS listing itself.
    EXPECT_NE(gnu.printed.find(advised.expected), std::string::npos) << gnu.printed;
    EXPECT_NE(dos.advice.find(advised.expected), std::string::npos) << dos.advice;
    EXPECT_EQ(dos.printed.find(advised.expected), std::string::npos) << dos.printed;
    // The advice is the only difference in the counts: one warning more in the gnu form.
    EXPECT_EQ(dos.warnings + 1, gnu.warnings);
  }
}

// A UTF-8 source's mark is read as nothing: the source compiles, and its
// places still count the mark's bytes as an editor does.
TEST(source_advice, a_utf8_source_skips_its_byte_order_mark) {
  // The mark fills columns 1 to 3, so m is at column 4, '(' at 11 and itme at 12. Without the mark
  // the error would be at column 9.
  const compiled gnu = compile("\xEF\xBB\xBFm: menu(itme('x'))\n", diagnostic_format::gnu, false,
                               source_charset::utf8);
  EXPECT_NE(gnu.printed.find("M.KVR:1:12: error: Invalid Menu definition\n"), std::string::npos)
      << gnu.printed;
  // The advice about the mark tells the user to choose UTF-8, so it must be silent once that is
  // chosen.
  EXPECT_EQ(gnu.printed.find("byte-order"), std::string::npos) << gnu.printed;
  // A correct source this time, to show that the skipped mark leaves neither an error nor a
  // warning behind, and that nothing is written aside.
  const compiled dos = compile(
      "\xEF\xBB\xBF"
      "comment('x')\n",
      diagnostic_format::dos_listing, false, source_charset::utf8);
  EXPECT_EQ(dos.errors, 0) << dos.printed;
  EXPECT_EQ(dos.warnings, 0) << dos.printed;
  EXPECT_EQ(dos.advice, "");
}

}  // namespace
}  // namespace kvr

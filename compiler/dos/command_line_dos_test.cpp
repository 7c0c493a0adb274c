/*
 * Checks the command tail's parsing and the derived file names with tables of literal inputs, then
 * the comparison that ignores case. No DOS call is involved, so the tests run on the host.
 */
#include "compiler/dos/command_line_dos.h"

#include <gtest/gtest.h>

#include <string>

#include "compiler/host_streams.h"

namespace kvr {
namespace {

struct tail_case {
  const char* tail;
  bool listing;
  const char* source;  // nullptr: none given
  const char* printed;
};

TEST(dos_command_tail, options_and_the_source_word) {
  // The row with "- /? lotus -L" shows that an unknown option does not stop the scan and that
  // options after the source still count.
  const tail_case cases[] = {
      {"", false, nullptr, ""},
      {" -L lotus", true, "lotus", ""},
      {" /list\tlotus", true, "lotus", ""},
      {" -x lotus", false, "lotus", "Unknown option -x\n"},
      {" /l", true, nullptr, ""},
      {" a b", false, "a", ""},
      {" - /? lotus -L", true, "lotus", "Unknown option -\nUnknown option /?\n"},
      {"  MENU-FOR-LOTUS  ", false, "MENU-FOR-LO", ""},  // 11 characters of a name
  };
  for (const tail_case& c : cases) {
    // A new sink for each row, so that `printed` can be compared with the whole text.
    string_sink out;
    const dos_command_line command = read_command_tail(c.tail, out);
    EXPECT_EQ(command.listing_enabled, c.listing) << c.tail;
    EXPECT_EQ(command.has_source, c.source != nullptr) << c.tail;
    // A view must not be built from nullptr, so a row without a source is compared with the empty
    // text.
    EXPECT_EQ(command.source, c.source ? c.source : "") << c.tail;
    EXPECT_EQ(out.text(), c.printed) << c.tail;
  }
}

struct names_case {
  const char* given;
  const char* source;
  const char* output;
};

TEST(dos_source_names, extension_and_program_name) {
  // Dots in folders must not count: "C:/menus.x/b.c.d" keeps its source name whole, while its
  // program is cut at the first dot after the last slash.
  const names_case cases[] = {
      {"lotus", "lotus.KVR", "lotus.COM"},
      {"lotus.txt", "lotus.txt", "lotus.COM"},
      {"LOTUS.", "LOTUS.", "LOTUS.COM"},
      {"MENU-FOR-LO", "MENU-FOR-LO.KVR", "MENU-FOR-LO.COM"},
      {"MENU-FOR.KV", "MENU-FOR.KV", "MENU-FOR.COM"},  // 12 characters cut to 11
      {"", ".KVR", ".COM"},
      {"..\\MENUS\\LOTUS", "..\\MENUS\\LOTUS.KVR", "..\\MENUS\\LOTUS.COM"},
      {"A:X.Y\\LOTUS", "A:X.Y\\LOTUS.KVR", "A:X.Y\\LOTUS.COM"},
      {"A:LOTUS", "A:LOTUS.KVR", "A:LOTUS.COM"},
      {"C:/menus.x/b.c.d", "C:/menus.x/b.c.d", "C:/menus.x/b.COM"},
      {"ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQRS.KVR", "ABCDEFGHIJKLMNOPQRS.COM"},
  };
  for (const names_case& c : cases) {
    const dos_source_names names(c.given);
    EXPECT_EQ(names.source(), c.source) << c.given;
    EXPECT_EQ(names.output(), c.output) << c.given;
  }
  // Never more than the prompt reads.
  EXPECT_EQ(dos_source_names(std::string(40, 'x')).source(), std::string(19, 'x') + ".KVR");
}

TEST(dos_source_names, same_name_ignores_case_only) {
  EXPECT_TRUE(same_dos_name("menu.com", "MENU.COM"));
  // The lengths differ here, so a mere common start is not enough.
  EXPECT_FALSE(same_dos_name("MENU.COM", "MENU.CO"));
  EXPECT_FALSE(same_dos_name("MENU.COM", "MENU.CON"));
}

}  // namespace
}  // namespace kvr

/*
 * Feeds lists of words to read_command_line and compares the fields, or the error text, of the
 * command_line that comes back. One table holds lines that must be accepted and another holds
 * lines that must be refused with an exact message; the tests between them cover the values of
 * choices and the two options that belong to --try. A word's meaning depends on its neighbours and
 * on the command, so some rows differ only in word order.
 */
#include "compiler/command_line.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

using words = std::vector<std::string>;

// Both spellings of a value, "--" ending the options, and the DOS words
// beside GNU's: each row is read whole and compared field by field.
TEST(command_line, reads_gnu_options_and_dos_words) {
  struct row {
    // The arguments alone, without the program's own name: the first word is already an option or
    // an operand.
    words args;
    kvr_command command;
    words operands;
    words unknown;
    bool listing;
    diagnostic_format diagnostics;
    std::optional<std::string> output;
  };
  using enum kvr_command;
  constexpr auto dos = diagnostic_format::dos_listing;
  constexpr auto gnu = diagnostic_format::gnu;
  // The command decides how a word with one slash is read: a compilation takes /x as an unknown
  // option, while --dump takes /M.COM as its operand. An option that needs a value takes the next
  // word even when it is --, so --output -- a names the output --. Help ends the reading where it
  // stands: --nonsense after --help raises no error, and LOTUS is kept as an operand before -h but
  // not after /?.
  const row rows[] = {
      {{"--diagnostics=gnu", "LOTUS"}, compile, {"LOTUS"}, {}, false, gnu, {}},
      {{"--diagnostics", "gnu", "LOTUS"}, compile, {"LOTUS"}, {}, false, gnu, {}},
      {{"LOTUS", "--diagnostics", "gnu"}, compile, {"LOTUS"}, {}, false, gnu, {}},
      {{"-L", "-x", "/list", "a", "b"}, compile, {"a", "b"}, {"-x"}, true, dos, {}},
      {{"-Wall", "/x", "-", "a"}, compile, {"a"}, {"-Wall", "/x", "-"}, false, dos, {}},
      {{"/tmp/a", "-l"}, compile, {"/tmp/a"}, {}, true, dos, {}},
      {{"--", "-l", "--x", "/l"}, compile, {"-l", "--x", "/l"}, {}, false, dos, {}},
      {{"-o", "out/X.COM", "src/X.KVR"}, compile, {"src/X.KVR"}, {}, false, dos, "out/X.COM"},
      {{"--output=-x", "a"}, compile, {"a"}, {}, false, dos, "-x"},
      {{"--output", "--", "a"}, compile, {"a"}, {}, false, dos, "--"},
      {{"--dump", "M.COM"}, dump, {"M.COM"}, {}, false, dos, {}},
      {{"M.COM", "--dump"}, dump, {"M.COM"}, {}, false, dos, {}},
      {{"--dump", "/M.COM"}, dump, {"/M.COM"}, {}, false, dos, {}},
      {{"--decompile", "M.COM", "-o", "-"}, decompile, {"M.COM"}, {}, false, dos, "-"},
      {{"--preview", "--diagnostics=gnu", "M.KVR"}, preview, {"M.KVR"}, {}, false, gnu, {}},
      {{"--preview-png", "pics", "--", "-M.KVR"}, preview_png, {"-M.KVR"}, {}, false, dos, {}},
      {{"--try", "M.KVR", "--diagnostics=gnu"}, try_menus, {"M.KVR"}, {}, false, gnu, {}},
      {{"--charset", "utf-8", "--lsp"}, lsp, {}, {}, false, dos, {}},
      {{"--help", "--nonsense"}, help, {}, {}, false, dos, {}},
      {{"x", "--version"}, version, {"x"}, {}, false, dos, {}},
      {{"-h"}, help, {}, {}, false, dos, {}},
      {{"/?", "LOTUS"}, help, {}, {}, false, dos, {}},
      {{"LOTUS", "-h"}, help, {"LOTUS"}, {}, false, dos, {}},
      {{"--", "-h"}, compile, {"-h"}, {}, false, dos, {}},
  };
  for (const row& r : rows) {
    const command_line c = read_command_line(r.args);
    // One loop serves every row, so a failure prints the row's words to tell which one it was.
    const std::string given = testing::PrintToString(r.args);
    EXPECT_EQ(c.error, "") << given;
    EXPECT_EQ(c.command, r.command) << given;
    EXPECT_EQ(c.operands, r.operands) << given;
    EXPECT_EQ(c.unknown_options, r.unknown) << given;
    EXPECT_EQ(c.listing, r.listing) << given;
    EXPECT_EQ(c.diagnostics, r.diagnostics) << given;
    EXPECT_EQ(c.output, r.output) << given;
  }
}

TEST(command_line, reads_the_values_of_choices) {
  const command_line c = read_command_line(
      words{"--color", "always", "--charset=utf-8", "--preview-png=a=b", "M.KVR"});
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(c.color, "always");
  EXPECT_EQ(c.charset, source_charset::utf8);
  // Only the first = parts the name from its value, so --preview-png=a=b yields a=b.
  EXPECT_EQ(c.picture_folder, "a=b");
  // The last of a repeated option counts.
  EXPECT_EQ(read_command_line(words{"--color=never", "--color=auto"}).color, "auto");
}

TEST(command_line, reads_the_events_and_the_mickeys_of_try) {
  // An option may come ahead of the command it belongs to, so whether --events fits can be judged
  // only once --try is known. The lone - is taken as its value here, not as an unknown option.
  const command_line c =
      read_command_line(words{"--events", "-", "--try", "--mickeys=4,1000", "LOTUS.COM"});
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(c.command, kvr_command::try_menus);
  EXPECT_EQ(c.events, "-");
  EXPECT_EQ(c.mickeys.per_column, 4);
  EXPECT_EQ(c.mickeys.per_row, 1000);
  const command_line plain = read_command_line(words{"--try", "LOTUS.COM"});
  EXPECT_EQ(plain.events, std::nullopt);
  EXPECT_EQ(plain.mickeys.per_column, 8);
  EXPECT_EQ(plain.mickeys.per_row, 16);
  // Each text breaks the X,Y form or the range 1 to 1000. 1001 is one past the limit that 1000
  // above just meets, and 08000 is still too large without its leading zero.
  for (const char* bad : {"8", "8,", ",16", "8,x", "1001,1", "-8,16", "8,16,2", "08000,1"}) {
    EXPECT_TRUE(read_command_line(words{"--try", std::string("--mickeys=") + bad, "M.KVR"})
                    .error.starts_with("invalid argument"))
        << bad;
  }
}

TEST(command_line, refuses_what_it_cannot_use) {
  struct row {
    words args;
    std::string error;
  };
  const row rows[] = {
      {{"--diagnostic=gnu", "LOTUS"}, "unrecognized option '--diagnostic=gnu'"},
      {{"--quiet"}, "unrecognized option '--quiet'"},
      {{"--diag=gnu"}, "unrecognized option '--diag=gnu'"},  // no abbreviations
      {{"--diagnostics"}, "option '--diagnostics' requires an argument"},
      {{"--diagnostics=vim"},
       "invalid argument 'vim' for '--diagnostics'\nValid arguments are: 'dos' 'gnu'"},
      {{"--charset=latin1"},
       "invalid argument 'latin1' for '--charset'\nValid arguments are: 'cp437' 'utf-8'"},
      {{"--help=me"}, "option '--help' doesn't allow an argument"},
      {{"--dump=M.COM"}, "option '--dump' doesn't allow an argument"},
      {{"a", "-o"}, "option requires an argument -- 'o'"},
      {{"-o", "-", "a"}, "a menu program is not text: '-o -' cannot write it to standard output"},
      {{"--dump", "--preview", "M.COM"}, "--dump and --preview cannot be used together"},
      {{"--dump"}, "--dump needs a FILE"},
      {{"--dump", "a", "b"}, "--dump takes one FILE: extra operand 'b'"},
      {{"--dump", "-l", "M.COM"}, "unrecognized option '-l'"},
      {{"--dump", "-o", "x", "M.COM"}, "option '-o' cannot be used with --dump"},
      {{"--charset=utf-8", "--dump", "M.COM"}, "option '--charset' cannot be used with --dump"},
      {{"--preview-png"}, "option '--preview-png' requires an argument"},
      {{"--lsp", "M.KVR"}, "--lsp takes no FILE: extra operand 'M.KVR'"},
      {{"--lsp", "--diagnostics=gnu"}, "option '--diagnostics' cannot be used with --lsp"},
      {{"--bad", "--help"}, "unrecognized option '--bad'"},
      {{"--try"}, "--try needs a FILE"},
      {{"--try", "a", "b"}, "--try takes one FILE: extra operand 'b'"},
      {{"--try", "--events"}, "option '--events' requires an argument"},
      {{"--events=s", "M.KVR"}, "option '--events' cannot be used in a compilation"},
      {{"--preview", "--mickeys=8,16", "M.KVR"},
       "option '--mickeys' cannot be used with --preview"},
      {{"--try", "--dump", "M.COM"}, "--try and --dump cannot be used together"},
      {{"--try", "-o", "x", "M.KVR"}, "option '-o' cannot be used with --try"},
      {{"--try", "--mickeys=0,16", "M.KVR"},
       "invalid argument '0,16' for '--mickeys'\nIt is X,Y: the mickeys of a column and of a row, "
       "1 to 1000"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(read_command_line(r.args).error, r.error) << testing::PrintToString(r.args);
  }
}

}  // namespace
}  // namespace kvr

#include "host/terminal_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pseudo_terminal.h"

namespace kvr {
namespace {

using enum terminal_charset;

std::string escaped(terminal_charset charset, const std::vector<std::string>& pieces) {
  terminal_escaper escaper(charset);
  std::string shown;
  for (const std::string& piece : pieces) escaper.escape(piece, shown);
  escaper.finish(shown);
  return shown;
}

TEST(terminal_escaper, shows_what_a_terminal_acts_on_in_caret_notation) {
  struct row {
    terminal_charset charset;
    std::vector<std::string> pieces;
    std::string shown;
  };
  const row rows[] = {
      {utf8, {"plain text\tand a tab\n"}, "plain text\tand a tab\n"},
      {utf8, {"\x1b]0;title\a\x1b[2J"}, "^[]0;title^G^[[2J"},
      {eight_bit, {std::string("\0\r\x1f\x7f", 4)}, "^@^M^_^?"},
      // C1 controls in UTF-8 are two bytes; the letters around them stay.
      {utf8,
       {"\xc2\x9b"
        "1m \xc2\x80 \xc2\xa9 \xc3\xa9 \xc4\x9b"},
       "M-^[1m M-^@ \xc2\xa9 \xc3\xa9 \xc4\x9b"},
      // In an 8-bit charset every byte from 80 to 9F is one.
      {eight_bit,
       {"\x9b"
        "1m \xc2\x9b \xc2\xa9"},
       "M-^[1m \xc2M-^[ \xc2\xa9"},
      // The C1 range ends at 9F: A0 (a no-break space in Latin-1, its UTF-8
      // C2 A0) is a character.
      {utf8, {"\xc2\x9f\xc2\xa0"}, "M-^_\xc2\xa0"},
      {eight_bit, {"\x7f\x80\x9f\xa0"}, "^?M-^@M-^_\xa0"},
      // A C1 control split between two writes is still caught.
      {utf8,
       {"a\xc2",
        "\x9b"
        "b"},
       "aM-^[b"},
      {utf8, {"a\xc2", "", "\xc2", "\x9f"}, "a\xc2M-^_"},
      {utf8, {"ends with \xc2"}, "ends with \xc2"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(escaped(r.charset, r.pieces), r.shown) << r.pieces.front();
  }
}

// Stands for a stream whose file is gone: it takes nothing.
class refusing_buffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

class terminal_guard_test : public testing::Test {
 protected:
  test_support::pseudo_terminal terminal_;
  std::ostringstream stream_;
};

TEST_F(terminal_guard_test, escapes_only_while_it_guards_a_terminal) {
  {
    const terminal_guard guard(stream_, terminal_.terminal());
    stream_ << "title \x1b]0;x\a " << 'c' << '\x1b' << std::flush;
    write_own_controls(stream_, "\x1b[7m");
    stream_ << "\x1b[0m";
  }
  stream_ << "\x1b";
  EXPECT_EQ(stream_.str(), "title ^[]0;x^G c^[\x1b[7m^[[0m\x1b");
}

TEST_F(terminal_guard_test, leaves_a_pipe_alone) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  {
    const terminal_guard guard(stream_, pipe_ends[1]);
    stream_ << "\x1b[2J";
    write_own_controls(stream_, "\x1b[7m");
  }
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  EXPECT_EQ(stream_.str(), "\x1b[2J\x1b[7m");
}

// A byte held back at the end is written when the guard goes.
TEST_F(terminal_guard_test, ends_with_the_byte_it_held) {
  {
    const terminal_guard guard(stream_, terminal_.terminal(), utf8);
    stream_ << "\xc2" << std::flush;
    EXPECT_EQ(stream_.str(), "");
  }
  EXPECT_EQ(stream_.str(), "\xc2");
}

// main reports a standard output that cannot be written: the failure must
// reach the guarded stream, and stay once the guard is gone.
TEST_F(terminal_guard_test, passes_a_failure_on) {
  refusing_buffer refusing;
  std::ostream stream(&refusing);
  {
    const terminal_guard guard(stream, terminal_.terminal());
    stream << "text";
    EXPECT_TRUE(stream.bad());
  }
  EXPECT_TRUE(stream.bad());
}

}  // namespace
}  // namespace kvr

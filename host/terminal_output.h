#pragma once

// Text from files, shown on a terminal: the bytes that a terminal would act
// on (C0 controls other than tab and line feed, DEL, and C1 controls in the
// terminal's encoding) are shown in caret notation instead, ESC as "^[",
// DEL as "^?", the C1 control CSI as "M-^[". Through a pipe or into a file
// every byte passes unchanged. Whether a stream is a terminal is decided once,
// when its guard is made.

#include <memory>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace kvr {

// How the terminal reads bytes: in UTF-8 a C1 control is the two bytes
// C2 80 to C2 9F; in an 8-bit character set it is one byte, 80 to 9F.
enum class terminal_charset { utf8, eight_bit };

// The charset of the user's locale.
terminal_charset locale_charset();

// Escapes text piece by piece: a C1 control split between two pieces is
// still seen whole.
class terminal_escaper {
 public:
  explicit terminal_escaper(terminal_charset charset) : charset_(charset) {}

  // Appends to `shown` the escaped form of `bytes`. A final C2 byte in UTF-8
  // is held back until the next piece shows what it begins.
  void escape(std::string_view bytes, std::string& shown);
  // Appends the byte held back, if any: the text has ended.
  void finish(std::string& shown);

 private:
  terminal_charset charset_;
  bool holding_lead_byte_ = false;
};

// The whole of `text` as a terminal of `charset` is to be shown it: the one
// escaping of everything both programs show on a terminal.
std::string escaped_for_terminal(std::string_view text, terminal_charset charset);
inline std::string escaped_for_terminal(std::string_view text) {
  return escaped_for_terminal(text, locale_charset());
}

// A stream buffer that escapes everything written through it into `target`.
class terminal_safe_buffer : public std::streambuf {
 public:
  terminal_safe_buffer(std::streambuf& target, terminal_charset charset)
      : target_(target), escaper_(charset) {}

  // Writes `text` as it is: escape sequences the program makes itself.
  bool write_unescaped(std::string_view text);
  // Writes the byte held back and flushes; false when the target failed.
  bool finish();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override;

 private:
  bool write_escaped(std::string_view bytes);

  std::streambuf& target_;
  terminal_escaper escaper_;
  std::string shown_;  // kept between writes for its capacity
};

// While it lives, everything written to `stream` is escaped for a terminal
// of `charset` (by default the locale's, which is looked up only for a
// terminal: a run into a pipe or a file never loads the locale) when
// `descriptor` (the stream's file descriptor) is a terminal; otherwise the
// stream is left alone.
class terminal_guard {
 public:
  terminal_guard(std::ostream& stream, int descriptor,
                 std::optional<terminal_charset> charset = std::nullopt);
  terminal_guard(const terminal_guard&) = delete;
  terminal_guard& operator=(const terminal_guard&) = delete;
  ~terminal_guard();

 private:
  std::ostream& stream_;
  std::streambuf* original_ = nullptr;
  std::unique_ptr<terminal_safe_buffer> safe_;
};

// True when `descriptor` is a terminal.
bool is_terminal(int descriptor);

// Writes text whose control sequences are the program's own (the colours of
// a preview) past the escaping of a guarded stream; any other stream gets it
// as it is. The text must hold nothing taken from a file unescaped.
void write_own_controls(std::ostream& out, std::string_view text);

}  // namespace kvr

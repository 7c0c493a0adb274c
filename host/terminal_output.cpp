/*
 * Puts an escaping buffer between a stream and its own buffer, so that control bytes written to a
 * terminal come out as visible text. The guard swaps the buffer in, and everything then written
 * passes through the escaper into a scratch string and on to the original buffer. The escaper
 * remembers one thing between writes, a C2 byte whose meaning the next byte decides, so its finish
 * must run after the last piece. The guard's destructor does that before it gives the stream its
 * own buffer back.
 */
#include "host/terminal_output.h"

#include <unistd.h>

#include "host/utf8_locale.h"

namespace kvr {

namespace {

constexpr unsigned char utf8_c1_lead = 0xC2;

bool is_c0_shown_escaped(unsigned char byte) { return byte < 0x20 && byte != '\t' && byte != '\n'; }
bool is_c1(unsigned char byte) { return byte >= 0x80 && byte < 0xA0; }

// ^@ to ^_ for 00 to 1F, ^? for DEL.
void append_caret(unsigned char byte, std::string& shown) {
  shown += '^';
  shown += byte == 0x7F ? '?' : static_cast<char>(byte + 0x40);
}

// M-^@ to M-^_ for the C1 controls 80 to 9F, however encoded.
void append_c1(unsigned char control, std::string& shown) {
  shown += "M-";
  append_caret(control - 0x80, shown);
}

}  // namespace

terminal_charset locale_charset() {
  return utf8_locale() ? terminal_charset::utf8 : terminal_charset::eight_bit;
}

void terminal_escaper::escape(std::string_view bytes, std::string& shown) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The byte after a held C2 decides what both mean. In C2 9B the pair becomes "M-^["; otherwise
    // the C2 goes out as it is and this byte is judged afresh below, so in C2 C2 9F the second C2
    // is held in its turn.
    if (holding_lead_byte_) {
      holding_lead_byte_ = false;
      if (is_c1(byte)) {
        append_c1(byte, shown);
        continue;
      }
      shown += static_cast<char>(utf8_c1_lead);
    }
    if (is_c0_shown_escaped(byte) || byte == 0x7F) {
      append_caret(byte, shown);
    } else if (charset_ == terminal_charset::utf8 && byte == utf8_c1_lead) {
      holding_lead_byte_ = true;
    } else if (charset_ == terminal_charset::eight_bit && is_c1(byte)) {
      append_c1(byte, shown);
    } else {
      shown += c;
    }
  }
}

void terminal_escaper::finish(std::string& shown) {
  if (holding_lead_byte_) shown += static_cast<char>(utf8_c1_lead);
  holding_lead_byte_ = false;
}

std::string escaped_for_terminal(std::string_view text, terminal_charset charset) {
  terminal_escaper escaper(charset);
  std::string shown;
  escaper.escape(text, shown);
  escaper.finish(shown);
  return shown;
}

bool terminal_safe_buffer::write_escaped(std::string_view bytes) {
  shown_.clear();
  escaper_.escape(bytes, shown_);
  const auto size = static_cast<std::streamsize>(shown_.size());
  // A short count from the target is a failure, even though part of the text may have gone out.
  return target_.sputn(shown_.data(), size) == size;
}

bool terminal_safe_buffer::write_unescaped(std::string_view text) {
  shown_.clear();
  // The held byte was written before this text, so it goes out ahead of it.
  escaper_.finish(shown_);
  shown_ += text;
  const auto size = static_cast<std::streamsize>(shown_.size());
  return target_.sputn(shown_.data(), size) == size;
}

bool terminal_safe_buffer::finish() { return write_unescaped({}) && target_.pubsync() == 0; }

terminal_safe_buffer::int_type terminal_safe_buffer::overflow(int_type c) {
  // An eof argument brings no byte to write, and not_eof turns it into a value that means success.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return write_escaped({&byte, 1}) ? c : traits_type::eof();
}

std::streamsize terminal_safe_buffer::xsputn(const char* bytes, std::streamsize count) {
  return write_escaped({bytes, static_cast<std::size_t>(count)}) ? count : 0;
}

// A byte held back stays held: flushing must not split a C1 control.
int terminal_safe_buffer::sync() { return target_.pubsync(); }

terminal_guard::terminal_guard(std::ostream& stream, int descriptor,
                               std::optional<terminal_charset> charset)
    : stream_(stream) {
  // With safe_ left empty, the destructor does nothing.
  if (!is_terminal(descriptor) || stream.rdbuf() == nullptr) return;
  original_ = stream.rdbuf();
  safe_ = std::make_unique<terminal_safe_buffer>(*original_, charset ? *charset : locale_charset());
  stream.rdbuf(safe_.get());
}

terminal_guard::~terminal_guard() {
  if (!safe_) return;
  // rdbuf() clears the state: a failure seen so far is kept.
  const std::ios::iostate state = stream_.rdstate();
  // The order matters: finish writes the held byte only after the flush succeeded. A stream that
  // has already failed skips it and gets badbit.
  const bool finished = stream_.flush() && safe_->finish();
  stream_.rdbuf(original_);
  stream_.setstate(state | (finished ? std::ios::goodbit : std::ios::badbit));
}

bool is_terminal(int descriptor) { return ::isatty(descriptor) == 1; }

void write_own_controls(std::ostream& out, std::string_view text) {
  auto* safe = dynamic_cast<terminal_safe_buffer*>(out.rdbuf());
  if (safe == nullptr) {
    out << text;
    return;
  }
  // What was written before must reach the target first.
  if (out.flush() && !safe->write_unescaped(text)) out.setstate(std::ios::badbit);
}

}  // namespace kvr

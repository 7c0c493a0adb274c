// Feeds random edits to the language server's documents, as an editor would
// send them, and turns every broken promise into an abort that libFuzzer
// keeps as a finding. An input is a starting text, then after a 0 byte a list
// of edits: ranged or whole-text changes, reopenings, and requests at a place.
//
// After each edit the document's text must equal that of an independent
// model of the protocol's positions (lines ended by LF, CR LF or CR;
// characters counted in UTF-16 units; places past an end clamped), its
// reports must equal those of a fresh compilation, and every range the
// server answers with must lie inside the document.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/screen_characters.h"
#include "lsp/requests.h"

namespace {

using kvr::lsp::json;
using kvr::lsp::protocol_position;

// Never returns, so callers need no path for the failed case. std::cerr is not buffered, so the
// message is out before std::abort, which need not flush anything.
[[noreturn]] void broken(std::string_view promise, std::string_view detail) {
  std::cerr << "Broken promise: " << promise << "\n" << detail << "\n";
  std::abort();
}

// Pieces of text that edits insert: a byte below 80h is itself, one above
// picks a piece, so that edits build the language's statements.
constexpr std::string_view pieces[] = {
    "menu(",
    "item('",
    "')",
    "keys(",
    "[",
    "]",
    "(",
    ")",
    "'",
    ":",
    " ",
    "\n",
    "\r\n",
    "\r",
    "m",
    "b",
    "c",
    "x: ",
    "button(",
    "cursor(",
    "mouse(",
    "left(",
    "title(",
    "footer(",
    "menu(m)",
    "\u00e9",
    "\u2500",
    "\U0001F600",
    ";",
    "\t",
    "=",
    ",",
    "12",
    "c-a",
    "&h1c0d",
    "\"",
    "comment(",
    "expertmode(yes)",
    "'x'",
    "sensitivity(",
    "position(",
    "upperleft(2, 3)",
    "width(",
    "cursor(c)",
    "button(b)",
    "m: menu(",
    "b: button(",
    "c: cursor(up([up]))",
    "mouse(left(b))",
    "\x1a",
    "[pgup]",
    "''",
};

// Expects well-formed UTF-8: the length comes from the lead byte alone, and the bytes after it are
// taken unchecked. Callers must therefore join whole characters only.
std::u32string decode(std::string_view utf8) {
  std::u32string text;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload: 1Fh, 0Fh or 07h for two, three or four bytes. C3h
    // A9h gives 3, then 3 << 6 | 29h = E9h.
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) c = c << 6 | (utf8[i + k] & 0x3F);
    text.push_back(c);
    i += length;
  }
  return text;
}

// The inverse of decode, used wherever the model's code points must be handed to the server or
// compared with its text. The shifts bind tighter than the ors: 1F600h becomes F0h 9Fh 98h 80h.
std::string encode(std::u32string_view text) {
  std::string utf8;
  for (const char32_t c : text) {
    if (c < 0x80) {
      utf8.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | c >> 6));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      utf8.push_back(static_cast<char>(0xE0 | c >> 12));
      utf8.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xF0 | c >> 18));
      utf8.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return utf8;
}

// The document as the protocol sees it, kept apart from the server's code.
class model {
 public:
  explicit model(std::u32string text) : text_(std::move(text)), starts_(line_starts()) {}

  const std::u32string& text() const { return text_; }

  std::size_t line_count() const { return starts_.size(); }

  // Counts up to the line's break, which is not part of its length. A character from 10000h up is
  // a surrogate pair and counts two. The line must exist, since starts_ is indexed unchecked.
  std::int64_t line_units(std::size_t line) const {
    std::int64_t units = 0;
    for (std::size_t i = starts_[line]; i < text_.size() && !is_break(text_[i]); ++i) {
      units += text_[i] >= 0x10000 ? 2 : 1;
    }
    return units;
  }

  std::size_t index(protocol_position position) const {
    if (position.line < 0) position = {0, position.character};
    if (static_cast<std::size_t>(position.line) >= starts_.size()) return text_.size();
    std::size_t i = starts_[static_cast<std::size_t>(position.line)];
    for (std::int64_t units = 0; i < text_.size() && !is_break(text_[i]); ++i) {
      units += text_[i] >= 0x10000 ? 2 : 1;
      // Tested after adding the character's units, so a place inside a surrogate pair falls back
      // to the pair's start. In a line of "a", U+1F600 and "b", character 2 gives index 1 (1 + 2 >
      // 2), and character 3 gives index 2.
      if (units > position.character) break;
    }
    return i;
  }

  // An end before the start makes an empty range at the start, so the text is inserted there and
  // nothing is removed. The line starts are rebuilt whole, because an edit can join a CR to an LF
  // or part them and so change the number of lines.
  void replace(protocol_position start, protocol_position end, std::u32string_view inserted) {
    const std::size_t from = index(start);
    const std::size_t to = std::max(from, index(end));
    text_.replace(from, to - from, inserted);
    starts_ = line_starts();
  }

  // Unlike index, this clamps nothing: the server's answers must be exact. The place just after a
  // line's last character is allowed. The line is tested first because line_units may only be
  // asked about a line that exists.
  bool inside(const json& position) const {
    const auto line = position.at("line").get<std::int64_t>();
    const auto character = position.at("character").get<std::int64_t>();
    return line >= 0 && static_cast<std::size_t>(line) < line_count() && character >= 0 &&
           character <= line_units(static_cast<std::size_t>(line));
  }

 private:
  static bool is_break(char32_t c) { return c == '\n' || c == '\r'; }

  std::vector<std::size_t> line_starts() const {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text_.size(); ++i) {
      // Steps onto the LF of a CR LF, so that the pair ends one line and not two. "a\r\nb\rc"
      // gives the starts 0, 3 and 5. An empty text has one line, and a text that ends with a break
      // has an empty last line.
      if (text_[i] == '\r' && i + 1 < text_.size() && text_[i + 1] == '\n') ++i;
      if (is_break(text_[i])) starts.push_back(i + 1);
    }
    return starts;
  }

  // Must stay declared before starts_: members are initialised in that order, and the constructor
  // fills starts_ by scanning this text.
  std::u32string text_;
  std::vector<std::size_t> starts_;
};

// Pairs compare by line first and by character only within the same line, so equal places pass and
// empty ranges are allowed.
bool before_or_at(const json& a, const json& b) {
  return std::pair(a["line"].get<std::int64_t>(), a["character"].get<std::int64_t>()) <=
         std::pair(b["line"].get<std::int64_t>(), b["character"].get<std::int64_t>());
}

void check_range(const model& m, const json& range, std::string_view what) {
  if (!m.inside(range["start"]) || !m.inside(range["end"]) ||
      !before_or_at(range["start"], range["end"])) {
    broken(std::string(what) + " lies inside the document", range.dump());
  }
}

// Reads the input's bytes in order; past the end, zeros.
class input_reader {
 public:
  explicit input_reader(std::string_view bytes) : bytes_(bytes) {}
  bool done() const { return at_ >= bytes_.size(); }
  unsigned char next() { return done() ? 0 : static_cast<unsigned char>(bytes_[at_++]); }

  // Small values mostly, so that places often fall within short texts; two bytes are set aside for
  // places out of range, one before the start and one beyond 32 bits.
  std::int64_t coordinate() {
    const unsigned char value = next();
    if (value == 0xFF) return -1;
    if (value == 0xFE) return std::int64_t{1} << 40;
    return value;
  }

  // Takes up to 15 bytes, each giving one ASCII character or one piece. Byte 80h picks "menu(",
  // 81h picks "item('", and the modulo wraps the numbers beyond the table. The count stops at the
  // input's end, so the zeros that next would give are not inserted.
  std::u32string inserted() {
    std::string text;
    for (unsigned char count = next() % 16; count > 0 && !done(); --count) {
      const unsigned char byte = next();
      text += byte < 0x80 ? std::string(1, static_cast<char>(byte))
                          : std::string(pieces[(byte - 0x80) % std::size(pieces)]);
    }
    return decode(text);
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

constexpr std::string_view uri = "file:///FUZZ.KVR";

void check_document(const model& m, const kvr::lsp::document& open) {
  if (open.text.text() != encode(m.text())) {
    broken("the document's text is the model's", open.text.text() + "\n---\n" + encode(m.text()));
  }
  const json published = kvr::lsp::diagnostics_notification(std::string(uri), &open);
  for (const json& diagnostic : published["params"]["diagnostics"]) {
    check_range(m, diagnostic["range"], "a report");
  }
}

// After all the edits: what the document holds is what its text compiles to.
void check_analysis(const kvr::lsp::document& open) {
  // Compiles the text and the charset that the document itself holds, so that a difference can
  // only come from how its analysis was reached.
  const kvr::lsp::source_analysis fresh =
      kvr::lsp::analyze_source(open.text.source(), open.text.source_charset());
  const auto same_report = [](const auto& a, const auto& b) {
    return a.message == b.message && a.place == b.place;
  };
  // The form with both ends also compares the lengths, so a missing or extra report fails too. The
  // order of the reports counts as well.
  if (!std::equal(fresh.reports.begin(), fresh.reports.end(), open.analysis.reports.begin(),
                  open.analysis.reports.end(), same_report)) {
    broken("a changed document is compiled as its text", open.text.text());
  }
}

// The place is passed on as it was read, with -1 and 2^40 among its values; only the answers are
// held to the document's limits. The model must already match the document, since its lines decide
// what lies inside.
void check_requests(const model& m, const kvr::lsp::document& open, protocol_position at) {
  const json params = {{"textDocument", {{"uri", uri}}},
                       {"position", {{"line", at.line}, {"character", at.character}}},
                       {"context", {{"includeDeclaration", true}}}};
  const std::string name(uri);
  const json completion = kvr::lsp::completion_reply(open, params);
  for (const json& item : completion["items"]) {
    check_range(m, item["textEdit"]["range"], "a completion's edit");
  }
  const json hover = kvr::lsp::hover_reply(open, params);
  // Null means that there is nothing to show at this place, which is a valid answer; the same
  // holds for definitions below.
  if (!hover.is_null()) check_range(m, hover["range"], "a hover");
  const json definitions = kvr::lsp::definition_reply(name, open, params);
  if (!definitions.is_null()) {
    for (const json& location : definitions) check_range(m, location["range"], "a definition");
  }
  const json references = kvr::lsp::references_reply(name, open, params);
  for (const json& location : references) check_range(m, location["range"], "a reference");
  const json symbols = kvr::lsp::symbols_reply(name, open, true);
  for (const json& symbol : symbols) check_range(m, symbol["range"], "a symbol");
}

// The starting text: bytes below 80h as themselves, the others as the
// characters code page 437 shows for them, so that menu sources seed it.
std::u32string starting_text(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    text += b < 0x80 ? std::string(1, byte) : std::string(kvr::code_page_437[b]);
  }
  return decode(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Without a 0 byte, find gives npos and the whole input is the starting text. The second min
  // then keeps substr within range: for 5 such bytes split is 5, the edits start at min(6, 5) = 5,
  // and there are none.
  const std::size_t split = std::min(bytes.find('\0'), bytes.size());
  input_reader edits(bytes.substr(std::min(split + 1, bytes.size())));
  // The input's length picks the charset, so both are reached without spending a byte on the
  // choice.
  const auto set = size % 2 == 0 ? kvr::lsp::charset::cp437 : kvr::lsp::charset::utf8;

  kvr::lsp::document_store documents(set);
  model m(starting_text(bytes.substr(0, split)));
  const std::string name(uri);
  // Taken anew from the store after each change or reopening, so the checks look at the document
  // the store now has and not at one from before.
  const kvr::lsp::document* open = &documents.open(name, 1, encode(m.text()));
  check_document(m, *open);
  // Opening used version 1, so at most 64 steps follow, numbered 2 to 65. Requests use up a number
  // too; versions still only grow.
  for (std::int64_t version = 2; !edits.done() && version < 66; ++version) {
    const unsigned char op = edits.next() % 4;
    const protocol_position start{edits.coordinate(), edits.coordinate()};
    const protocol_position end{edits.coordinate(), edits.coordinate()};
    if (op == 0 || op == 1) {
      const std::u32string inserted = edits.inserted();
      // With no range the change stands for the whole text; op 0 fills in the range below. The
      // model gets the same edit before the server does.
      kvr::lsp::text_change change{std::nullopt, encode(inserted)};
      if (op == 0) {
        change.replaced = kvr::lsp::text_change::range{start, end};
        m.replace(start, end, inserted);
      } else {
        m = model(inserted);
      }
      open = documents.change(name, version, std::span(&change, 1));
      if (!open) broken("an open document can be changed", "");
    } else if (op == 2) {
      check_requests(m, *open, start);
    } else {
      // The first close must succeed and the second must find nothing to close. Reopening from the
      // model's text then gives the server a fresh start in the middle of the run.
      if (!documents.close(name) || documents.close(name)) broken("a document closes once", "");
      open = &documents.open(name, version, encode(m.text()));
    }
    check_document(m, *open);
  }
  check_analysis(*open);
  return 0;
}

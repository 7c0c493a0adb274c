#pragma once

// All that the language server asks of the compiler, behind one call: it
// compiles a text in memory and hands back, in plain values, the reports
// with their places, every label with the places of its name, and the box
// of each labelled menu as the preview draws it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "language/definitions.h"
#include "lsp/document_text.h"
#include "preview/screen.h"

namespace kvr::lsp {

enum class severity : std::uint8_t { error = 1, warning = 2 };

// What a report's place points at, which decides the text it marks.
enum class report_anchor : std::uint8_t {
  token,           // the item that begins at the place
  keyword_before,  // the keyword that ends at the place: the statement the report concerns
};

// What the compiler adds to a report: what it found, what could stand
// there, or (with a place of its own) where a group it concerns was opened.
struct report_note {
  std::string message;  // in the source's bytes
  std::optional<byte_place> place;
};

struct source_report {
  severity level = severity::error;
  std::string message;  // the compiler's own, in the source's bytes
  byte_place place;
  report_anchor anchor = report_anchor::token;
  std::vector<report_note> notes;
};

struct label_site {
  byte_place place;  // of the name's first character
  label_use use = label_use::reference;
};

struct label_symbol {
  std::string name;  // as first written, at most 12 characters
  label_kind kind = label_kind::unknown;
  std::vector<label_site> sites;  // in source order
  std::optional<menu_box> menu;   // the box of the menu it names
};

struct source_analysis {
  std::vector<source_report> reports;  // in the order the compiler made them
  std::vector<label_symbol> labels;    // in the order of their first mention
  bool generated = false;              // the source compiles to a menu program
};

// Compiles `source`, whose quoted texts are written in `charset`.
source_analysis analyze_source(std::string_view source, charset set = charset::cp437);

}  // namespace kvr::lsp

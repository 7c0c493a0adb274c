#pragma once

#include "language/definitions.h"
#include "language/scanner.h"
#include "source/reports.h"
#include "source/source_charset.h"

namespace kvr {

// What every statement parser works with: the scanner it reads through, the
// reports it makes, and the definition state it fills.
struct parser {
  scanner& scan;
  reports& report;
  definition_state& defs;
  // How quoted texts are written in the source.
  source_charset charset = source_charset::cp437;
  // The charset was not given: quoted text that reads as UTF-8 is named.
  bool utf8_advice = false;

  // Reports that point at the scanner's position.
  void error_at_cursor(text_view format, message_args args = {}) {
    report.report_error_at_cursor(scan.cursor(), format, args);
  }
  void warning_at_cursor(text_view format, message_args args = {}) {
    report.report_warning_at_cursor(scan.cursor(), format, args);
  }
};

// Reads the items of a list up to, not including, its closing ")": commas
// between items may be left out. `read_item` returns false after an item it
// did not recognise, which abandons the rest of the list.
template <typename ReadItem>
void read_list(parser& p, ReadItem read_item) {
  while (!p.scan.test_literal(")")) {
    if (!read_item()) break;
    p.scan.accept_literal(",");
  }
}

}  // namespace kvr

#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "language/definitions.h"
#include "language/parser.h"
#include "language/scanner.h"
#include "source/reports.h"
#include "source/source_listing.h"

namespace kvr {

struct compile_options {
  bool listing_enabled = false;
  diagnostic_format diagnostics = diagnostic_format::dos_listing;
  std::string source_name = {};  // as reports name the source
  // Colours the editor form's reports, for a terminal.
  bool colored_reports = false;
  // Keeps the place of every label's every mention (for an editor).
  bool keep_label_mentions = false;
};

// One compilation of one source: it owns the reader, the reports, the
// definition state and the options, so any number can run in one process.
class compilation {
 public:
  // The listing and the reports go to `out`, in the order they are made.
  compilation(std::istream& source, std::ostream& out, compile_options options)
      : compilation(source, out, out, std::move(options)) {}
  // The listing goes to `listing`, the reports to `reports`.
  compilation(std::istream& source, std::ostream& listing, std::ostream& reports,
              compile_options options);
  compilation(const compilation&) = delete;
  compilation& operator=(const compilation&) = delete;

  // Reads the whole source and, when no error was counted, generates the
  // menu program. True when the program bytes were generated.
  bool compile();

  // The loader followed by the image; empty unless `compile` succeeded.
  const std::vector<std::uint8_t>& program() const { return program_; }
  // The image plus its save area: the figure the summary prints.
  std::uint32_t generated_size() const { return generated_size_; }

  reports& report() { return report_; }
  const definition_state& definitions() const { return defs_; }

 private:
  void compile_statements();
  void generate_menu_program();

  source_listing source_;
  reports report_;
  scanner scan_;
  definition_state defs_;
  parser parser_;
  std::vector<std::uint8_t> program_;
  std::uint32_t generated_size_ = 0;
};

// "End Compilation: " with the counts, then the outcome line.
void print_summary(std::ostream& out, const reports& report, std::uint32_t generated_size);

}  // namespace kvr

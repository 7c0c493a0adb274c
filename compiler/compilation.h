#pragma once

#include <cstdint>
#include <string_view>

#include "image/writer.h"
#include "language/definitions.h"
#include "language/parser.h"
#include "language/scanner.h"
#include "source/arena.h"
#include "source/reports.h"
#include "source/source_bytes.h"
#include "source/source_listing.h"
#include "source/text_sink.h"

namespace kvr {

struct compile_options {
  bool listing_enabled = false;
  diagnostic_format diagnostics = diagnostic_format::dos_listing;
  std::string_view source_name = {};  // as reports name the source
  // What the compilation's memory asks of the system at once, and the least it
  // asks for when that cannot be had (0: no less; see arena).
  std::size_t arena_block_bytes = arena::default_block_bytes;
  std::size_t arena_smallest_block_bytes = 0;
  // Keeps the place of every label's every mention (for an editor).
  bool keep_label_mentions = false;
  // Colours the editor form's reports, for a terminal.
  bool colored_reports = false;
  // How quoted texts are written in the source.
  source_charset charset = source_charset::cp437;
  // The charset was not given: quoted text that reads as UTF-8 is named.
  bool utf8_advice = false;
  // Where the DOS form writes advice (see reports::advise_at); none: nowhere.
  text_sink* advice = nullptr;
};

// One compilation of one source: it owns the listing, the reports, the
// memory, the definition state and the options, so any number can run in
// one process. It reads the source through `source`, sends every listing
// line and report to `out` (or the listing to `listing` and the reports to
// `reports`), and writes the menu program through an output.
class compilation {
 public:
  compilation(source_bytes& source, text_sink& out, compile_options options)
      : compilation(source, out, out, options) {}
  compilation(source_bytes& source, text_sink& listing, text_sink& reports,
              compile_options options);
  compilation(const compilation&) = delete;
  compilation& operator=(const compilation&) = delete;

  // Reads the whole source and, when no error was counted, writes the menu
  // program (the loader, then the image) to `output`. True when it was written.
  bool compile(program_output& output);

  // The image plus its save area: the figure the summary prints.
  std::uint32_t generated_size() const { return generated_size_; }
  // The loader and the image: the bytes written, once `compile` succeeded.
  std::uint32_t program_size() const { return program_size_; }
  // Memory ran out: the run stopped at once, its reports said so, nothing was written.
  bool out_of_memory() const { return report_.stopped(); }

  reports& report() { return report_; }
  const reports& report() const { return report_; }
  const definition_state& definitions() const { return defs_; }

 private:
  void compile_statements();
  bool generate_menu_program(program_output& output);

  source_bytes& bytes_;
  source_listing source_;
  reports report_;
  arena memory_;
  scanner scan_;
  definition_state defs_;
  parser parser_;
  std::uint32_t generated_size_ = 0;
  std::uint32_t program_size_ = 0;
};

// "End Compilation: " with the counts, then the outcome line.
void print_summary(text_sink& out, const reports& report, std::uint32_t generated_size);

}  // namespace kvr

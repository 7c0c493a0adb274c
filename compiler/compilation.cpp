#include "compiler/compilation.h"

#include "compiler/terminal_output.h"
#include "image/image_format.h"
#include "image/program_limits.h"
#include "image/writer.h"
#include "language/statements.h"

namespace kvr {

compilation::compilation(std::istream& source, std::ostream& listing, std::ostream& reports,
                         compile_options options)
    : source_(source, listing, options.listing_enabled),
      report_(reports, {options.diagnostics, options.source_name,
                        options.colored_reports ? write_own_controls : nullptr}),
      scan_(source_, report_),
      parser_{scan_, report_, defs_} {
  defs_.keep_label_mentions = options.keep_label_mentions;
}

bool compilation::compile() {
  set_defaults(defs_);
  compile_statements();
  check_definitions(parser_);
  ensure_comment(defs_);
  generate_menu_program();
  return !program_.empty();
}

// Never stops early: every line is read, reports are suppressed after an error.
void compilation::compile_statements() {
  while (!source_.end_of_source()) {
    if (!dispatch_statement(parser_)) {
      parser_.error_at_cursor("Invalid statement");
      scan_.skip_item();
    }
    scan_.skip_blanks();
  }
}

void compilation::generate_menu_program() {
  if (report_.error_count() != 0) return;
  image_writer writer(defs_);
  writer.size_image();
  generated_size_ = writer.generated_size();
  // Offsets and sizes in the image are words: a larger image cannot be described.
  if (generated_size_ > image_format::max_image_size) {
    report_.report_error_plain("Menu data of %d bytes exceeds the 65535 bytes allowed",
                               {std::int64_t{generated_size_}});
    return;
  }
  const std::uint32_t program_size = loader_length + writer.image_length();
  if (program_size > program_limits::max_program_size) {
    report_.report_error_plain(
        "Menu program of %d bytes exceeds the %d bytes that DOS can run",
        {std::int64_t{program_size}, std::int64_t{program_limits::max_program_size}});
    return;
  }
  writer.write_program();
  program_ = writer.program();
}

void print_summary(std::ostream& out, const reports& report, std::uint32_t generated_size) {
  const std::int64_t errors = report.error_count();
  const std::int64_t warnings = report.warning_count();
  out << "End Compilation: ";
  if (errors == 0) {
    out << " No Errors.";
  } else if (errors == 1) {
    out << " 1 Error.";
  } else {
    out << ' ' << errors << " Errors.";
  }
  if (warnings == 0) {
    out << "  No Warnings.\n";
  } else if (warnings == 1) {
    out << "  1 Warning.\n";
  } else {
    out << "  " << warnings << " Warnings.\n";
  }
  if (errors != 0) {
    out << "Menu data not generated.\n";
  } else {
    out << "Generated Menu Data:  " << generated_size << " Bytes.\n";
  }
}

}  // namespace kvr

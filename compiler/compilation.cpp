/*
 * Takes one source through to a menu program: statements are read into the definitions, the
 * definitions are checked, and an image writer turns them into the output. The steps share one
 * reports object, whose error count decides whether a program is written and whose stopped state
 * ends the run when memory is exhausted. print_summary stands apart and reads the same counts
 * afterwards.
 */
#include "compiler/compilation.h"

#include "image/image_format.h"
#include "image/program_limits.h"
#include "language/keyword_tables.h"
#include "language/source_advice.h"
#include "language/statements.h"

namespace kvr {

// Members are built in the order the class declares them, and later ones are handed earlier ones,
// such as report_ to memory_ and scan_ to parser_. Reordering the fields would pass on objects not
// yet built.
compilation::compilation(source_bytes& source, text_sink& listing, text_sink& reports,
                         compile_options options)
    : bytes_(source),
      source_(source, listing, options.listing_enabled),
      report_(reports,
              {options.diagnostics, options.source_name, options.colored_reports, options.advice}),
      memory_(report_, options.arena_block_bytes, options.arena_smallest_block_bytes),
      scan_(source_, report_),
      defs_(memory_),
      parser_{scan_, report_, defs_, options.charset, options.utf8_advice} {
  defs_.keep_label_mentions = options.keep_label_mentions;
  if (options.charset == source_charset::utf8) source_.skip_byte_order_mark();
}

bool compilation::compile(program_output& output) {
  set_defaults(defs_);
  compile_statements();
  report_.end_statements();
  if (out_of_memory()) return false;
  // What was read compiles, but it is not the whole source: no program from it.
  if (bytes_.read_failed()) {
    // An error in the last statement may have left reports suppressed, which would hide this one.
    // Counting it is what makes generate_menu_program refuse.
    report_.clear_suppression();
    report_.report_error_plain("Input file %s could not be read to its end",
                               {report_.source_name()});
  }
  check_definitions(parser_);
  ensure_comment(defs_);
  if (out_of_memory()) return false;
  return generate_menu_program(output);
}

// Never stops early: every line is read, reports are suppressed after an
// error. Only exhausted memory ends the source at once.
void compilation::compile_statements() {
  bool statement_read = false;
  name_byte_order_mark(parser_);
  // The first statement is sought even when the mark's search found the end.
  do {
    if (dispatch_statement(parser_)) {
      statement_read = true;
    } else {
      parser_.error_at_cursor("Invalid statement");
      note_invalid_statement(parser_, statement_read);
      scan_.skip_item();
    }
    // Blanks go before the end is tested; otherwise a source ending in a newline would get one
    // more turn and an invalid statement reported.
    scan_.skip_blanks();
  } while (!source_.end_of_source());
}

bool compilation::generate_menu_program(program_output& output) {
  if (report_.error_count() != 0) return false;
  image_writer writer(defs_);
  // Sizing comes first so that both limits are tested before a byte reaches the output.
  writer.size_image();
  generated_size_ = writer.generated_size();
  // Offsets and sizes in the image are words: a larger image cannot be described.
  if (generated_size_ > image_format::max_image_size) {
    report_.report_error_plain("Menu data of %d bytes exceeds the 65535 bytes allowed",
                               {std::int64_t{generated_size_}});
    return false;
  }
  const std::uint32_t program_size = loader_length + writer.image_length();
  if (program_size > program_limits::max_program_size) {
    report_.report_error_plain(
        "Menu program of %d bytes exceeds the %d bytes that DOS can run",
        {std::int64_t{program_size}, std::int64_t{program_limits::max_program_size}});
    return false;
  }
  writer.write_program(output);
  program_size_ = program_size;
  return true;
}

// With one error and two warnings the first line is "End Compilation:  1 Error.  2 Warnings.";
// warnings alone do not change the outcome line.
void print_summary(text_sink& out, const reports& report, std::uint32_t generated_size) {
  const std::int64_t errors = report.error_count();
  const std::int64_t warnings = report.warning_count();
  out.write("End Compilation: ");
  if (errors == 0) {
    out.write(" No Errors.");
  } else if (errors == 1) {
    out.write(" 1 Error.");
  } else {
    out.write(" ");
    out.write(decimal(errors).text());
    out.write(" Errors.");
  }
  if (warnings == 0) {
    out.write("  No Warnings.\n");
  } else if (warnings == 1) {
    out.write("  1 Warning.\n");
  } else {
    out.write("  ");
    out.write(decimal(warnings).text());
    out.write(" Warnings.\n");
  }
  if (errors != 0) {
    out.write("Menu data not generated.\n");
  } else {
    out.write("Generated Menu Data:  ");
    out.write(decimal(generated_size).text());
    out.write(" Bytes.\n");
  }
}

}  // namespace kvr

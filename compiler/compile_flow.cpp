#include "compiler/compile_flow.h"

#include "compiler/exit_status.h"

namespace kvr {

namespace {

bool editor_form(const compile_job& job) {
  return job.options.diagnostics == diagnostic_format::gnu;
}

// What stops a run before its program is in place.
enum class file_problem : std::uint8_t {
  source_unusable,
  program_is_source,
  program_not_made,
  program_not_written,  // only the editor form's own message; the DOS form reports it
};

// The editor form's one line, "kvr: error: ...".
void report_in_editor_form(const compile_job& job, file_problem problem, std::string_view name,
                           const file_failure& failure) {
  const bool has_reason = !failure.reason.empty();
  text_view format = "%s is the source file; nothing written";
  if (problem == file_problem::source_unusable) {
    format = has_reason ? text_view("cannot open %s: %s") : text_view("cannot open %s: it %s");
  } else if (problem == file_problem::program_not_made) {
    format = has_reason ? text_view("%s %s: %s") : text_view("%s %s");
  } else if (problem == file_problem::program_not_written) {
    format = "%s cannot be written: %s";
  }
  const bool reason_only = problem != file_problem::program_not_made && has_reason;
  reports own(job.reports, {diagnostic_format::gnu, job.program_name, job.options.colored_reports});
  own.report_error_plain(format,
                         {name, reason_only ? failure.reason : failure.what, failure.reason});
}

// Writes the texts in order, one call for all: the DOS program is small.
void write_texts(text_sink& out, std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) out.write(text);
}

// The DOS form's line on the listing's stream and, for a file that cannot be
// opened, the system's reason on standard error: "kvr: NAME cannot be
// opened: REASON".
void tell_dos_form(compile_host& host, const compile_job& job, file_problem problem,
                   std::string_view name, const file_failure& failure) {
  const bool source = problem == file_problem::source_unusable;
  const bool is_source = problem == file_problem::program_is_source;
  write_texts(job.listing, {source ? text_view("Input file ") : text_view("Output file "), name,
                            is_source ? text_view(" is the source file; nothing written.\n")
                                      : text_view(" cannot be opened.\n")});
  if (is_source) return;
  const bool has_reason = !failure.reason.empty();
  write_texts(host.errors(),
              {job.program_name, text_view(": "), name, text_view(" "), failure.what,
               has_reason ? text_view(": ") : text_view(""), failure.reason, text_view("\n")});
}

// Out of line: each caller hands over little more than the problem.
[[gnu::noinline]] int stop(compile_host& host, const compile_job& job, file_problem problem,
                           const file_failure& failure = {}) {
  const std::string_view name =
      problem == file_problem::source_unusable ? job.source_name : job.output_name;
  if (editor_form(job)) {
    report_in_editor_form(job, problem, name, failure);
  } else {
    tell_dos_form(host, job, problem, name, failure);
  }
  return exit_not_generated;
}

// Compiles into `program` and puts it in place; the outcome is in the reports.
int compile_into(compile_host& host, const compile_job& job, source_bytes& source,
                 program_file& program) {
  compile_options options = job.options;
  options.source_name = job.source_name;
  compilation run(source, job.listing, job.reports, options);
  if (run.compile(program)) {
    // A run whose report could not be written fails whole: nothing replaced.
    if (!host.flush_texts()) return exit_not_generated;
    if (const file_failure failure{{}, program.commit()}; !failure.reason.empty()) {
      if (editor_form(job)) return stop(host, job, file_problem::program_not_written, failure);
      run.report().report_error_plain("Output file %s cannot be written: %s",
                                      {job.output_name, failure.reason});
      if (const std::string_view kept = program.kept_as(); !kept.empty()) {
        write_texts(job.listing,
                    {text_view("The menu program is kept as "), kept, text_view(".\n")});
      }
    }
  }
  // Its reports have said so; the unfinished program goes with the host's file.
  if (run.out_of_memory()) return exit_out_of_memory;
  if (!editor_form(job)) print_summary(job.listing, run.report(), run.generated_size());
  return run.report().error_count() == 0 ? exit_generated : exit_not_generated;
}

}  // namespace

int compile_to(compile_host& host, const compile_job& job) {
  file_failure failure;
  source_bytes* source = host.open_source(failure);
  if (source == nullptr) return stop(host, job, file_problem::source_unusable, failure);
  if (host.output_is_source()) return stop(host, job, file_problem::program_is_source);
  program_file* program = host.create_program(failure);
  if (program == nullptr) return stop(host, job, file_problem::program_not_made, failure);
  return compile_into(host, job, *source, *program);
}

}  // namespace kvr

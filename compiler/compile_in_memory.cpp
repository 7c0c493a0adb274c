/*
 * Compiles a source text without touching files and gathers the program, the texts and the counts
 * into one value.
 */
#include "compiler/compile_in_memory.h"

#include "compiler/host_streams.h"

namespace kvr {

compiled_source compile_in_memory(std::string_view source, compile_options options) {
  memory_source bytes(source);
  string_sink out;
  program_bytes program;
  compilation run(bytes, out, options);
  compiled_source result;
  result.generated = run.compile(program);
  result.out_of_memory = run.out_of_memory();
  // On failure `program` stays empty, so a partly written one does not reach the caller.
  if (result.generated) result.program = std::move(program.bytes());
  result.output = out.text();
  if (!result.out_of_memory) {
    // A sink of its own keeps the summary apart from `output`.
    string_sink summary;
    print_summary(summary, run.report(), run.generated_size());
    result.summary = summary.text();
  }
  result.generated_size = run.generated_size();
  result.errors = run.report().error_count();
  result.warnings = run.report().warning_count();
  return result;
}

}  // namespace kvr

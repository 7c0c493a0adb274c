#include "compiler/dos/driver_dos.h"

#include <array>

#include "compiler/compilation.h"
#include "compiler/dos/command_line_dos.h"
#include "compiler/dos/replacement_file_dos.h"
#include "compiler/dos/streams_dos.h"
#include "compiler/exit_status.h"
#include "compiler/source_name_rules.h"
#include "dos/critical_error.h"
#include "dos/dos_services.h"
#include "dos/interrupt_routines.h"
#include "source/dos_text_reader.h"

namespace kvr {

namespace {

constexpr std::string_view banner = "KVR menu compiler " PROGRAM_VERSION "\n";
constexpr std::uint8_t control_break_vector = 0x23;
constexpr dos::handle standard_error = 2;

// The heap is some 47 KB: the compilation's memory comes in small blocks, so
// that little of it is left unused at the end of a block, and smaller ones
// still where the heap ends.
constexpr std::size_t arena_block_bytes = 4096;
constexpr std::size_t arena_smallest_block_bytes = 256;

// One run. Whatever ends the program (Ctrl-Break, or memory running out deep
// in the runtime) first hands DOS the text gathered for standard output and
// removes the temporary file.
class dos_run {
 public:
  dos_run() {
    dos::set_cleanup(&dos_run::clean_up, this);
    dos::fail_disk_errors();
    dos::set_interrupt_vector(
        control_break_vector,
        dos::set_interrupt_routine(dos::interrupt_entry::first, &dos_run::on_break, this));
  }
  dos_run(const dos_run&) = delete;
  dos_run& operator=(const dos_run&) = delete;
  ~dos_run() { dos::set_cleanup(nullptr, nullptr); }

  int run(std::string_view tail);

 private:
  static void clean_up(void* self) {
    auto* run = static_cast<dos_run*>(self);
    run->program_.discard();
    run->out_.flush();
  }
  // Returning would let DOS go on; the cleanup runs on the way out.
  static void on_break(void*) { dos::end_program(exit_not_generated); }

  std::string_view ask_for_source();
  int compile_to(const dos_source_names& names, bool listing_enabled);
  void tell_reason(std::string_view name, std::string_view what, std::uint16_t error);

  dos_standard_output out_;
  dos_replacement_file program_;
  char typed_[dos_source_names::longest_given];
};

// Whether the menu program would replace the source: the same file by DOS's
// canonical names, which also see a name's characters beyond 8.3 dropped, or
// (on DOS 2, which gives none) the same name.
bool output_is_source(const dos_source_names& names) {
  std::array<char, 128> source{};
  std::array<char, 128> output{};
  if (dos::canonical_name(names.source_text(), source) &&
      dos::canonical_name(names.output_text(), output)) {
    return same_dos_name(source.data(), output.data());
  }
  return same_dos_name(names.source(), names.output());
}

// At most 19 characters of one line of standard input: the keyboard's line
// as DOS reads it, or the start of a redirected file.
std::string_view dos_run::ask_for_source() {
  out_.write("Source filename [.KVR]: ");
  out_.flush();
  const dos::result read = dos::read_file(dos::standard_input, typed_, sizeof typed_);
  std::string_view line(typed_, read ? read.value : 0);
  line = line.substr(0, line.find(dos_end_of_file_byte));
  return typed_source_name(line);
}

// The reason, as DOS gave it, on standard error: the compiler's own line on
// standard output stays as it is.
void dos_run::tell_reason(std::string_view name, std::string_view what, std::uint16_t error) {
  out_.flush();
  dos::write_text(standard_error, "KVR: ");
  dos::write_text(standard_error, name);
  dos::write_text(standard_error, what);
  dos::write_text(standard_error, dos_error_text(error));
  dos::write_text(standard_error, "\r\n");
}

int dos_run::compile_to(const dos_source_names& names, bool listing_enabled) {
  const dos::result opened = dos::open_file(names.source());
  if (!opened) {
    out_.write("Input file ");
    out_.write(names.source());
    out_.write(" cannot be opened.\n");
    tell_reason(names.source(), " cannot be opened: ", opened.error);
    return exit_not_generated;
  }
  dos_source_file source(opened.value);
  if (output_is_source(names)) {
    out_.write("Output file ");
    out_.write(names.output());
    out_.write(" is the source file; nothing written.\n");
    return exit_not_generated;
  }
  if (const dos::result created = program_.create(names.output()); !created) {
    out_.write("Output file ");
    out_.write(names.output());
    out_.write(" cannot be opened.\n");
    tell_reason(names.output(), " cannot be created: ", created.error);
    return exit_not_generated;
  }

  compile_options options;
  options.listing_enabled = listing_enabled;
  options.source_name = names.source();
  options.arena_block_bytes = arena_block_bytes;
  options.arena_smallest_block_bytes = arena_smallest_block_bytes;
  compilation run(source, out_, options);
  if (run.compile(program_)) {
    // A run whose report could not be written fails whole: nothing replaced.
    if (!out_.flush()) return exit_not_generated;
    if (const std::string_view failure = program_.commit(); !failure.empty()) {
      run.report().report_error_plain("Output file %s cannot be written: %s",
                                      {names.output(), failure});
      if (program_.kept()) {
        out_.write("The menu program is kept as ");
        out_.write(program_.temporary_name());
        out_.write(".\n");
      }
    }
  }
  // Its reports have said so; the temporary file goes with `program_`.
  if (run.out_of_memory()) return exit_out_of_memory;
  print_summary(out_, run.report(), run.generated_size());
  return run.report().error_count() == 0 ? exit_generated : exit_not_generated;
}

int dos_run::run(std::string_view tail) {
  out_.write(banner);
  const dos_command_line command = read_command_tail(tail, out_);
  const std::string_view given = command.has_source ? command.source : ask_for_source();
  const int errorlevel = compile_to(dos_source_names(given), command.listing_enabled);
  // A program in place stays so, whatever becomes of the last lines.
  out_.flush();
  return errorlevel;
}

}  // namespace

int run_kvr_dos(std::string_view command_tail) {
  dos_run run;
  return run.run(command_tail);
}

}  // namespace kvr

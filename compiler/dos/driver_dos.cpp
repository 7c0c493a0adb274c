#include "compiler/dos/driver_dos.h"

#include <array>
#include <optional>

#include "compiler/compile_flow.h"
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

// The heap is some 47 KB: the compilation's memory comes in small blocks, so
// that little of it is left unused at the end of a block, and smaller ones
// still where the heap ends.
constexpr std::size_t arena_block_bytes = 4096;
constexpr std::size_t arena_smallest_block_bytes = 256;

// One run. Whatever ends the program (Ctrl-Break, or memory running out deep
// in the runtime) first hands DOS the text gathered for standard output and
// removes the temporary file.
class dos_run final : public compile_host {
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

  source_bytes* open_source(file_failure& failure) override;
  bool output_is_source() override;
  program_file* create_program(file_failure& failure) override;
  text_sink& errors() override { return err_; }
  bool flush_texts() override { return out_.flush(); }

 private:
  static void clean_up(void* self) {
    auto* run = static_cast<dos_run*>(self);
    run->program_.discard();
    run->out_.flush();
  }
  // Returning would let DOS go on; the cleanup runs on the way out.
  static void on_break(void*) { dos::end_program(exit_not_generated); }

  std::string_view ask_for_source();

  dos_standard_output out_;
  dos_standard_error err_{out_};
  dos_source_names names_{{}};
  std::optional<dos_source_file> source_;
  dos_replacement_file program_;
  char typed_[dos_source_names::longest_given];
};

// Whether the menu program would replace the source: the same file by DOS's
// canonical names, which also see a name's characters beyond 8.3 dropped, or
// (on DOS 2, which gives none) the same name.
bool dos_run::output_is_source() {
  std::array<char, 128> source{};
  std::array<char, 128> output{};
  if (dos::canonical_name(names_.source_text(), source) &&
      dos::canonical_name(names_.output_text(), output)) {
    return same_dos_name(source.data(), output.data());
  }
  return same_dos_name(names_.source(), names_.output());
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

// A device (NUL, CON, PRN) is no source: its reading would never end.
source_bytes* dos_run::open_source(file_failure& failure) {
  const dos::result opened = dos::open_file(names_.source());
  if (!opened) {
    failure = {text_view("cannot be opened"), dos_error_text(opened.error)};
    return nullptr;
  }
  const dos::result device = dos::device_information(opened.value);
  if (device && (device.value & dos::is_device) != 0) {
    dos::close_file(opened.value);
    failure = {text_view("is a device"), {}};
    return nullptr;
  }
  return &source_.emplace(opened.value);
}

program_file* dos_run::create_program(file_failure& failure) {
  if (const dos::result created = program_.create(names_.output()); !created) {
    failure = {text_view("cannot be created"), dos_error_text(created.error)};
    return nullptr;
  }
  return &program_;
}

int dos_run::run(std::string_view tail) {
  out_.write(banner);
  const dos_command_line command = read_command_tail(tail, out_);
  const std::string_view given = command.has_source ? command.source : ask_for_source();
  names_ = dos_source_names(given);
  compile_options options;
  options.listing_enabled = command.listing_enabled;
  options.arena_block_bytes = arena_block_bytes;
  options.arena_smallest_block_bytes = arena_smallest_block_bytes;
  const int errorlevel = compile_to(*this, {.program_name = "KVR",
                                            .source_name = names_.source(),
                                            .output_name = names_.output(),
                                            .options = options,
                                            .listing = out_,
                                            .reports = out_});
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

// The functions the page calls. A request goes: kvr_input (the page writes
// the source's name and bytes there), kvr_compile, then the results through
// kvr_program and kvr_text with their sizes, which stay valid until the next
// request.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compiler/compilation.h"

#define KVR_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

class text_buffer final : public kvr::text_sink {
 public:
  explicit text_buffer(std::string& text) : text_(text) {}
  void write(std::string_view text) override { text_.append(text); }

 private:
  std::string& text_;
};

class program_buffer final : public kvr::program_output {
 public:
  explicit program_buffer(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  void write(std::span<const std::uint8_t> piece) override {
    bytes_.insert(bytes_.end(), piece.begin(), piece.end());
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

// What the last request was given and made.
struct request {
  std::vector<char> input;
  std::vector<std::uint8_t> program;
  std::string text;
};

request& current() {
  static request instance;
  return instance;
}

// The bits of kvr_compile's flags, as the command line's options.
constexpr std::uint32_t flag_listing = 1;
constexpr std::uint32_t flag_editor_form = 2;
constexpr std::uint32_t flag_utf8 = 4;

constexpr std::int32_t status_generated = 0;
constexpr std::int32_t status_not_generated = 1;
constexpr std::int32_t status_out_of_memory = 10;

}  // namespace

// Room for `size` bytes of input; null when memory cannot grow so far.
KVR_EXPORT("kvr_input") char* kvr_input(std::uint32_t size) {
  request& now = current();
  now = {};
  now.input.resize(size);
  return now.input.data();
}

// Compiles the source that follows the first `name_size` bytes of the input
// (the name its reports give it). The text is what kvr prints after its
// banner: the listing and reports and the summary in the DOS form, the
// reports alone in the editor form.
KVR_EXPORT("kvr_compile")
std::int32_t kvr_compile(std::uint32_t name_size, std::uint32_t flags) {
  request& now = current();
  if (name_size > now.input.size()) return status_not_generated;
  kvr::compile_options options;
  options.listing_enabled = (flags & flag_listing) != 0;
  options.diagnostics = (flags & flag_editor_form) != 0 ? kvr::diagnostic_format::gnu
                                                        : kvr::diagnostic_format::dos_listing;
  options.source_name = std::string_view(now.input.data(), name_size);
  options.charset =
      (flags & flag_utf8) != 0 ? kvr::source_charset::utf8 : kvr::source_charset::cp437;
  kvr::memory_source source(std::span<const char>(now.input).subspan(name_size));
  text_buffer text(now.text);
  program_buffer program(now.program);
  kvr::compilation run(source, text, options);
  const bool generated = run.compile(program);
  if (!generated) now.program.clear();
  if (options.diagnostics == kvr::diagnostic_format::dos_listing && !run.out_of_memory()) {
    kvr::print_summary(text, run.report(), run.generated_size());
  }
  if (run.out_of_memory()) return status_out_of_memory;
  return generated ? status_generated : status_not_generated;
}

KVR_EXPORT("kvr_program") const std::uint8_t* kvr_program() { return current().program.data(); }
KVR_EXPORT("kvr_program_size") std::uint32_t kvr_program_size() {
  return static_cast<std::uint32_t>(current().program.size());
}
KVR_EXPORT("kvr_text") const char* kvr_text() { return current().text.data(); }
KVR_EXPORT("kvr_text_size") std::uint32_t kvr_text_size() {
  return static_cast<std::uint32_t>(current().text.size());
}

// The functions the page calls. A request goes: kvr_input (the page writes
// the source's name and bytes there), kvr_compile, then the results through
// kvr_program and kvr_text with their sizes, which stay valid until the next
// request.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "compiler/compilation.h"
#include "image/decompiler.h"
#include "image/image_format.h"
#include "image/image_reader.h"
#include "wasm/module_state.h"

#define KVR_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace kvr::wasm {

request& current() {
  static request instance;
  return instance;
}

}  // namespace kvr::wasm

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

using kvr::wasm::current;
using kvr::wasm::request;

// The bits of kvr_compile's flags, as the command line's options.
constexpr std::uint32_t flag_listing = 1;
constexpr std::uint32_t flag_editor_form = 2;
constexpr std::uint32_t flag_utf8 = 4;
// --charset=cp437 given: code page 437 by choice, so UTF-8 in quoted text is not named.
constexpr std::uint32_t flag_cp437_chosen = 8;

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
  options.utf8_advice = (flags & (flag_utf8 | flag_cp437_chosen)) == 0;
  kvr::memory_source source(std::span<const char>(now.input).subspan(name_size));
  text_buffer text(now.text);
  program_buffer program(now.program);
  kvr::compilation run(source, text, options);
  const bool generated = run.compile(program);
  if (!generated) now.program.clear();
  // The menus of the program, for the screens and the trial.
  if (generated) kvr::wasm::load_program(now.program, &run.definitions());
  if (options.diagnostics == kvr::diagnostic_format::dos_listing && !run.out_of_memory()) {
    kvr::print_summary(text, run.report(), run.generated_size());
  }
  if (run.out_of_memory()) return status_out_of_memory;
  return generated ? status_generated : status_not_generated;
}

// Reads back the menu program that follows the first `name_size` bytes of the
// input (its file's name, which the source's first remark gives) and writes
// its source as the text; when it is no menu program, or no source gives it,
// the text says why, as kvr does.
KVR_EXPORT("kvr_decompile")
std::int32_t kvr_decompile(std::uint32_t name_size, std::uint32_t flags) {
  request& now = current();
  if (name_size > now.input.size()) return status_not_generated;
  const std::string_view origin(now.input.data(), name_size);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(now.input.data() + name_size);
  const std::size_t size = now.input.size() - name_size;
  constexpr std::size_t longest_program =
      kvr::image_format::loader_length + kvr::image_format::max_image_size;
  if (size > longest_program) {
    now.text = std::string(origin) + " is not a menu program: longer than " +
               kvr::image_model::decimal_text(longest_program) + " bytes.";
    return status_not_generated;
  }
  kvr::image_model::read_result read = kvr::read_menu_program({bytes, size});
  if (read.error) {
    now.text = std::string(origin) + " is not a menu program: at " +
               kvr::image_model::hex_word(read.error->offset) + ", " + read.error->message + ".";
    return status_not_generated;
  }
  kvr::wasm::load_program({bytes, size}, nullptr);  // its menus, even when no source gives it
  const kvr::decompiled_source source =
      kvr::decompile(*read.image, origin, {.utf8_texts = (flags & flag_utf8) != 0});
  if (!source.source) {
    now.text = "no menu source gives " + std::string(origin) + ": " + source.refusal + ".";
    return status_not_generated;
  }
  now.text = *source.source;
  return status_generated;
}

KVR_EXPORT("kvr_program") const std::uint8_t* kvr_program() { return current().program.data(); }
KVR_EXPORT("kvr_program_size") std::uint32_t kvr_program_size() {
  return static_cast<std::uint32_t>(current().program.size());
}
KVR_EXPORT("kvr_text") const char* kvr_text() { return current().text.data(); }
KVR_EXPORT("kvr_text_size") std::uint32_t kvr_text_size() {
  return static_cast<std::uint32_t>(current().text.size());
}

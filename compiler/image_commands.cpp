#include "compiler/image_commands.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "compiler/driver.h"
#include "compiler/input_file.h"
#include "compiler/output_file.h"
#include "compiler/utf8_locale.h"
#include "image/decompiler.h"
#include "image/image_dump.h"
#include "image/image_reader.h"

namespace kvr {

namespace {

// Nothing longer is a menu program; reading stops one byte beyond.
constexpr std::size_t longest_program = image_format::loader_length + image_format::max_image_size;

}  // namespace

std::optional<menu_file> read_menu_file(const std::string& name, std::ostream& err) {
  // A file of exactly longest_program bytes passes the check below; the extra byte shows that a
  // file is longer without reading the rest of it.
  const input_file_bytes file = read_regular_file(name, longest_program + 1);
  if (!file.bytes) {
    err << "kvr: " << name << " " << file.failure << "\n";
    return std::nullopt;
  }
  const std::vector<std::uint8_t>& bytes = *file.bytes;
  if (bytes.size() > longest_program) {
    err << "kvr: " << name << " is not a menu program: longer than " << longest_program
        << " bytes.\n";
    return std::nullopt;
  }
  image_model::read_result read = read_menu_program(bytes);
  if (read.error) {
    char offset[16];
    std::snprintf(offset, sizeof offset, "0x%04zX", read.error->offset);
    err << "kvr: " << name << " is not a menu program: at " << offset << ", " << read.error->message
        << ".\n";
    return std::nullopt;
  }
  // Leaves out the loader in front of the image and whatever follows the image's own length.
  const auto image_bytes = std::span(bytes).subspan(read.image_start, read.image->length);
  return menu_file{std::move(*read.image), {image_bytes.begin(), image_bytes.end()}};
}

std::optional<image_model::menu_image> read_menu(const std::string& name, std::ostream& err) {
  std::optional<menu_file> file = read_menu_file(name, err);
  if (!file) return std::nullopt;
  return std::move(file->image);
}

int run_dump(const std::string& file, std::ostream& out, std::ostream& err) {
  const auto image = read_menu(file, err);
  if (!image) return exit_not_generated;
  out << dump_image(*image, {.unicode = utf8_locale()});
  return exit_generated;
}

int run_decompile(const std::string& input, const std::optional<std::string>& given_output,
                  source_charset charset, std::ostream& out, std::ostream& err) {
  // No output and "-" both become nullopt, which below means writing to `out`.
  const std::optional<std::string> output = given_output == "-" ? std::nullopt : given_output;
  std::error_code error;
  // Compares the files, not their names, so a link or another spelling of the input is caught too.
  // A comparison that fails, as when the output does not exist yet, yields false and the run goes
  // on.
  if (output && std::filesystem::equivalent(input, *output, error)) {
    err << "kvr: " << *output << " is the menu program itself; choose another output.\n";
    return exit_not_generated;
  }
  const auto image = read_menu(input, err);
  if (!image) return exit_not_generated;
  // The name without its folders, such as MENU.COM, for the source's opening comment.
  const std::string origin = std::filesystem::path(input).filename().string();
  const decompiled_source source =
      decompile(*image, origin, {.utf8_texts = charset == source_charset::utf8});
  if (!source.source) {
    err << "kvr: no menu source gives " << input << ": " << source.refusal << ".\n";
    return exit_not_generated;
  }
  if (!output) {
    out << *source.source;
    return exit_generated;
  }
  output_file::opening file = output_file::open(*output);
  if (!file.file) {
    err << "kvr: " << *output << " " << file.failure << "\n";
    return exit_not_generated;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.source->data());
  if (auto failure = file.file->commit({bytes, source.source->size()})) {
    err << "kvr: " << *output << " cannot be written: " << *failure << "\n";
    return exit_not_generated;
  }
  return exit_generated;
}

}  // namespace kvr

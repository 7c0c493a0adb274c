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

std::optional<image_model::menu_image> read_menu(const std::string& name, std::ostream& err) {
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
  return std::move(read.image);
}

int run_dump(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "Usage: kvr --dump FILE\n";
    return exit_not_generated;
  }
  const auto image = read_menu(args[0], err);
  if (!image) return exit_not_generated;
  out << dump_image(*image, {.unicode = utf8_locale()});
  return exit_generated;
}

int run_decompile(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> input;
  std::optional<std::string> output;
  bool usable = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o" && i + 1 < args.size() && !output) {
      output = args[++i];
    } else if (!input && (args[i].empty() || args[i][0] != '-')) {
      input = args[i];
    } else {
      usable = false;
    }
  }
  if (!usable || !input) {
    err << "Usage: kvr --decompile FILE [-o OUT.KVR]\n";
    return exit_not_generated;
  }
  std::error_code error;
  if (output && std::filesystem::equivalent(*input, *output, error)) {
    err << "kvr: " << *output << " is the menu program itself; choose another output.\n";
    return exit_not_generated;
  }
  const auto image = read_menu(*input, err);
  if (!image) return exit_not_generated;
  const std::string origin = std::filesystem::path(*input).filename().string();
  const decompiled_source source = decompile(*image, origin);
  if (!source.source) {
    err << "kvr: no menu source gives " << *input << ": " << source.refusal << ".\n";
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

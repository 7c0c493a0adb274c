#include "compiler/image_commands.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "compiler/driver.h"
#include "compiler/replacement_file.h"
#include "compiler/text_environment.h"
#include "image/decompiler.h"
#include "image/image_dump.h"
#include "image/image_reader.h"

namespace kvr {

namespace {

// Nothing longer is a menu program; reading stops one byte beyond.
constexpr std::size_t longest_program = image_format::loader_length + image_format::max_image_size;

std::optional<std::vector<std::uint8_t>> read_whole(const std::string& name, std::ostream& err) {
  std::error_code error;
  std::ifstream file(name, std::ios::binary);
  if (!file || std::filesystem::is_directory(name, error)) {
    err << "kvr: " << name << " cannot be opened.\n";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::istreambuf_iterator<char> from(file);
  for (; from != std::istreambuf_iterator<char>() && bytes.size() <= longest_program; ++from) {
    bytes.push_back(static_cast<std::uint8_t>(*from));
  }
  if (file.bad()) {
    err << "kvr: " << name << " cannot be read.\n";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

std::optional<image_model::menu_image> read_menu(const std::string& name, std::ostream& err) {
  const auto bytes = read_whole(name, err);
  if (!bytes) return std::nullopt;
  if (bytes->size() > longest_program) {
    err << "kvr: " << name << " is not a menu program: longer than " << longest_program
        << " bytes.\n";
    return std::nullopt;
  }
  image_model::read_result read = read_menu_program(*bytes);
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
  out << dump_image(*image, {.unicode = locale_charset() == text_charset::utf8});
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
  std::optional<replacement_file> file = replacement_file::create(*output);
  if (!file) {
    err << "kvr: " << *output << " cannot be created.\n";
    return exit_not_generated;
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(source.source->data());
  if (auto failure = file->commit({bytes, source.source->size()})) {
    err << "kvr: " << *output << " cannot be written: " << *failure << "\n";
    return exit_not_generated;
  }
  return exit_generated;
}

}  // namespace kvr

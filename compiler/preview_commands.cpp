#include "compiler/preview_commands.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <vector>

#include "compiler/compile_in_memory.h"
#include "compiler/driver.h"
#include "compiler/host_streams.h"
#include "compiler/image_commands.h"
#include "compiler/replacement_file.h"
#include "compiler/source_names.h"
#include "image/image_reader.h"
#include "preview/screen.h"
#include "preview/screen_picture.h"
#include "preview/screen_text.h"

namespace kvr {

namespace {

struct previewed_menu {
  std::string heading;
  screen shown;
};

// A name ending in ".COM" (any case) is a menu program; anything else is a
// menu source, named as the compiler names its sources.
bool names_menu_program(const std::string& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension == ".COM";
}

// Compiles the source in memory. On errors the compiler's reports and
// summary go to `out` as in a normal run, and there is no image; warnings of
// a successful compilation are not shown.
std::optional<image_model::menu_image> compile_source_file(const std::string& file,
                                                           std::ostream& out, std::ostream& err) {
  const source_names names = derive_source_names(file);
  const std::optional<std::string> source = read_source_file(names.source);
  if (!source) {
    out << "Input file " << names.source.string() << " cannot be opened.\n";
    return std::nullopt;
  }
  const compiled_source run = compile_in_memory(*source);
  if (run.out_of_memory) throw std::bad_alloc();
  if (!run.generated) {
    out << run.output << run.summary;
    return std::nullopt;
  }
  image_model::read_result read = read_menu_program(run.program);
  if (read.error) {
    err << "kvr: the menu image compiled from " << names.source.string()
        << " does not read back: " << read.error->message << ".\n";
  }
  return std::move(read.image);
}

std::optional<image_model::menu_image> menus_of(const std::string& file, std::ostream& out,
                                                std::ostream& err) {
  return names_menu_program(file) ? read_menu(file, err) : compile_source_file(file, out, err);
}

std::string place_text(const menu_box& box, const screen_place& place) {
  const std::string at =
      "column " + std::to_string(place.column) + ", row " + std::to_string(place.row);
  if (box.column_by_driver && box.row_by_driver) return at + ", placed by the driver";
  if (box.column_by_driver) return at + ", column placed by the driver";
  if (box.row_by_driver) return at + ", row placed by the driver";
  return at;
}

std::vector<previewed_menu> previews_of(const image_model::menu_image& image) {
  std::vector<previewed_menu> previews;
  for (std::size_t i = 0; i < image.menus.size(); ++i) {
    const image_model::menu_block& menu = image.menus[i];
    const menu_box box =
        menu_box_from_image(menu.lines, menu.column, menu.row, image.options[reverse_video]);
    const std::string number = std::to_string(i + 1);
    previews.push_back(
        {"menu" + number + " (menu " + number + " of " + std::to_string(image.menus.size()) +
             "): a " + std::to_string(box_width(box)) + " x " + std::to_string(box_height(box)) +
             " box at " + place_text(box, place_of(box)) + "\n",
         draw_menu(box)});
  }
  return previews;
}

bool is_terminal(const std::ostream& out) { return &out == &std::cout && isatty(STDOUT_FILENO); }

std::optional<text_color> color_for(std::string_view when, const std::ostream& out) {
  if (when == "always") return text_color::terminal;
  if (when == "never") return text_color::plain;
  if (when == "auto") return is_terminal(out) ? text_color::terminal : text_color::plain;
  return std::nullopt;
}

constexpr std::string_view color_option = "--color=";

}  // namespace

int run_preview(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  std::optional<std::string> file;
  std::optional<text_color> color = color_for("auto", out);
  bool usable = true;
  for (const std::string& arg : args) {
    if (arg.starts_with(color_option)) {
      color = color_for(std::string_view(arg).substr(color_option.size()), out);
      usable = usable && color;
    } else if (!file && !arg.starts_with("-")) {
      file = arg;
    } else {
      usable = false;
    }
  }
  if (!usable || !file) {
    err << "Usage: kvr --preview [--color=auto|always|never] FILE\n";
    return exit_not_generated;
  }
  const auto image = menus_of(*file, out, err);
  if (!image) return exit_not_generated;
  if (image->menus.empty()) out << *file << " has no menus.\n";
  for (const previewed_menu& menu : previews_of(*image)) {
    out << menu.heading << screen_text(menu.shown, *color);
  }
  return exit_generated;
}

int run_preview_png(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2 || args[0].starts_with("-") || args[1].starts_with("-")) {
    err << "Usage: kvr --preview-png DIR FILE\n";
    return exit_not_generated;
  }
  const std::filesystem::path folder = args[0];
  const auto image = menus_of(args[1], out, err);
  if (!image) return exit_not_generated;
  if (image->menus.empty()) out << args[1] << " has no menus.\n";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder)) {
    err << "kvr: " << folder.string() << " cannot be made a folder"
        << (error ? ": " + error.message() : std::string()) << ".\n";
    return exit_not_generated;
  }
  // Every picture is made before the first one replaces anything.
  std::vector<std::vector<std::uint8_t>> pictures;
  std::vector<replacement_file> files;
  const std::vector<previewed_menu> previews = previews_of(*image);
  const auto name_of = [&](std::size_t i) {
    return folder / ("menu-" + std::to_string(i + 1) + ".png");
  };
  for (std::size_t i = 0; i < previews.size(); ++i) {
    const std::filesystem::path name = name_of(i);
    std::optional<std::vector<std::uint8_t>> picture = screen_png(previews[i].shown);
    std::optional<replacement_file> file = replacement_file::create(name);
    if (!picture || !file) {
      err << "kvr: " << name.string() << " cannot be " << (picture ? "created" : "drawn") << ".\n";
      return exit_not_generated;
    }
    pictures.push_back(std::move(*picture));
    files.push_back(std::move(*file));
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::filesystem::path name = name_of(i);
    if (auto failure = files[i].commit(pictures[i])) {
      err << "kvr: " << name.string() << " cannot be written: " << *failure << "\n";
      return exit_not_generated;
    }
    out << name.string() << ": " << previews[i].heading;
  }
  return exit_generated;
}

}  // namespace kvr

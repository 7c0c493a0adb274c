#include "compiler/preview_commands.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "compiler/compilation.h"
#include "compiler/driver.h"
#include "compiler/image_commands.h"
#include "compiler/input_file.h"
#include "compiler/replacement_file.h"
#include "compiler/source_names.h"
#include "compiler/terminal_output.h"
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

// Compiles the source in memory. On errors the compiler's reports go where
// a compilation in their form puts them (with the summary on `out` in the DOS
// form, alone on `err` in the editor form), and there is no image; warnings
// of a successful compilation are not shown.
std::optional<image_model::menu_image> compile_in_memory(const std::string& file,
                                                         compile_options options, std::ostream& out,
                                                         std::ostream& err) {
  const source_names names = derive_source_names(file);
  const input_file_bytes bytes = read_regular_file(names.source, SIZE_MAX);
  if (!bytes.bytes) {
    out << "Input file " << names.source.string() << " cannot be opened.\n";
    err << "kvr: " << names.source.string() << " " << bytes.failure << "\n";
    return std::nullopt;
  }
  std::istringstream source(std::string(bytes.bytes->begin(), bytes.bytes->end()));
  std::ostringstream reports;
  options.source_name = names.source.string();
  options.listing_enabled = false;
  compilation run(source, reports, options);
  if (!run.compile()) {
    if (options.diagnostics == diagnostic_format::gnu) {
      err << reports.str();
    } else {
      print_summary(reports, run.report(), run.generated_size());
      out << reports.str();
    }
    return std::nullopt;
  }
  image_model::read_result read = read_menu_program(run.program());
  if (read.error) {
    err << "kvr: the menu image compiled from " << names.source.string()
        << " does not read back: " << read.error->message << ".\n";
  }
  return std::move(read.image);
}

std::optional<image_model::menu_image> menus_of(const std::string& file,
                                                const compile_options& options, std::ostream& out,
                                                std::ostream& err) {
  return names_menu_program(file) ? read_menu(file, err)
                                  : compile_in_memory(file, options, out, err);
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

}  // namespace

int run_preview(const std::string& file, bool colored, const compile_options& options,
                std::ostream& out, std::ostream& err) {
  const auto image = menus_of(file, options, out, err);
  if (!image) return exit_not_generated;
  if (image->menus.empty()) out << file << " has no menus.\n";
  const text_color color = colored ? text_color::terminal : text_color::plain;
  for (const previewed_menu& menu : previews_of(*image)) {
    out << menu.heading;
    write_own_controls(out, screen_text(menu.shown, color));
  }
  return exit_generated;
}

int run_preview_png(const std::string& folder_name, const std::string& file,
                    const compile_options& options, std::ostream& out, std::ostream& err) {
  const std::filesystem::path folder = folder_name;
  const auto image = menus_of(file, options, out, err);
  if (!image) return exit_not_generated;
  if (image->menus.empty()) out << file << " has no menus.\n";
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

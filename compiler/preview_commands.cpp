#include "compiler/preview_commands.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "compiler/compilation.h"
#include "compiler/driver.h"
#include "compiler/host_streams.h"
#include "compiler/image_commands.h"
#include "compiler/source_names.h"
#include "host/input_file.h"
#include "host/replacement_file.h"
#include "host/terminal_output.h"
#include "host/utf8_locale.h"
#include "image/image_reader.h"
#include "preview/picture_names.h"
#include "preview/screen.h"
#include "preview/screen_overview.h"
#include "preview/screen_picture.h"
#include "preview/screen_text.h"

namespace kvr {

namespace {

struct previewed_menu {
  std::string stem;     // of its picture's name
  std::string heading;  // code page 437 bytes, printed as the locale asks
  screen shown;
};

// A name ending in ".COM" (any case) is a menu program; anything else is a
// menu source, named as the compiler names its sources.
bool names_menu_program(const std::string& file) {
  std::string extension = std::filesystem::path(file).extension().string();
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension == ".COM";
}

// The label of each menu of the image: a menu's item table is where its
// definition was written.
std::vector<std::optional<std::string>> labels_of(const image_model::menu_image& image,
                                                  const definition_state& definitions) {
  std::unordered_map<std::uint16_t, const label_entry*> label_at;
  for (const menu_definition& menu : definitions.menus) label_at[menu.image_offset] = menu.label;
  std::vector<std::optional<std::string>> labels;
  for (const image_model::menu_block& menu : image.menus) {
    const auto found = label_at.find(menu.item_table);
    const bool labelled = found != label_at.end() && found->second != nullptr;
    labels.push_back(labelled ? std::optional(std::string(found->second->name())) : std::nullopt);
  }
  return labels;
}

// Cursor blocks stand in the order of their definitions.
std::vector<std::optional<std::string>> cursor_labels_of(const definition_state& definitions) {
  std::vector<std::optional<std::string>> labels;
  for (const cursor_definition& cursor : definitions.cursors) {
    labels.push_back(cursor.label != nullptr ? std::optional(std::string(cursor.label->name()))
                                             : std::nullopt);
  }
  return labels;
}

// Compiles the source in memory. On errors the compiler's reports go where
// a compilation in their form puts them (with the summary on `out` in the DOS
// form, alone on `err` in the editor form), and there is no image; warnings
// of a successful compilation are not shown.
std::optional<loaded_menus> compile_source_file(const std::string& file, compile_options options,
                                                std::ostream& out, std::ostream& err) {
  const source_names names = derive_source_names(file);
  const input_file_bytes bytes = read_regular_file(names.source, SIZE_MAX);
  if (!bytes.bytes) {
    const bool editor_form = options.diagnostics == diagnostic_format::gnu;
    if (!editor_form) out << "Input file " << names.source.string() << " cannot be opened.\n";
    err << (editor_form ? "kvr: error: " : "kvr: ") << names.source.string() << " " << bytes.failure
        << "\n";
    return std::nullopt;
  }
  memory_source source({reinterpret_cast<const char*>(bytes.bytes->data()), bytes.bytes->size()});
  string_sink reports;
  program_bytes program;
  const std::string source_name = names.source.string();  // the options only view it
  options.source_name = source_name;
  options.listing_enabled = false;
  compilation run(source, reports, options);
  if (!run.compile(program)) {
    // The reports said so; the driver ends the run as for any exhausted memory.
    if (run.out_of_memory()) throw std::bad_alloc();
    if (options.diagnostics == diagnostic_format::gnu) {
      err << reports.text();
    } else {
      print_summary(reports, run.report(), run.generated_size());
      out << reports.text();
    }
    return std::nullopt;
  }
  image_model::read_result read = read_menu_program(program.bytes());
  if (read.error) {
    err << "kvr: the menu image compiled from " << names.source.string()
        << " does not read back: " << read.error->message << ".\n";
  }
  if (!read.image) return std::nullopt;
  std::vector<std::optional<std::string>> labels = labels_of(*read.image, run.definitions());
  const auto image_bytes = std::span(program.bytes()).subspan(read.image_start);
  return loaded_menus{std::move(*read.image),
                      {image_bytes.begin(), image_bytes.end()},
                      std::move(labels),
                      cursor_labels_of(run.definitions())};
}

std::string place_text(const menu_box& box, const screen_place& place) {
  const std::string at =
      "column " + std::to_string(place.column) + ", row " + std::to_string(place.row);
  if (box.column_by_driver && box.row_by_driver) return at + ", placed by the driver";
  if (box.column_by_driver) return at + ", column placed by the driver";
  if (box.row_by_driver) return at + ", row placed by the driver";
  return at;
}

// "fkeys (menu 3 of 9): a 15 x 5 box at column 32, row 10", or without a
// label "menu 3 of 9: ...".
std::string heading_of(const menu_box& box, std::size_t index, std::size_t count,
                       const std::optional<std::string>& label) {
  const std::string number = "menu " + std::to_string(index + 1) + " of " + std::to_string(count);
  return (label ? *label + " (" + number + ")" : number) + ": a " + std::to_string(box_width(box)) +
         " x " + std::to_string(box_height(box)) + " box at " + place_text(box, place_of(box));
}

std::vector<previewed_menu> previews_of(const loaded_menus& menus) {
  const image_model::menu_image& image = menus.image;
  const std::size_t count = image.menus.size();
  std::vector<previewed_menu> previews;
  for (std::size_t i = 0; i < count; ++i) {
    const image_model::menu_block& menu = image.menus[i];
    const menu_box box =
        menu_box_from_image(menu.lines, menu.column, menu.row, image.options[reverse_video]);
    previews.push_back({picture_stem(i, count, menus.menu_labels[i]),
                        heading_of(box, i, count, menus.menu_labels[i]), draw_menu(box)});
  }
  return previews;
}

text_charset locale_text_charset() {
  return utf8_locale() ? text_charset::utf8 : text_charset::ascii;
}

// Code page 437 bytes as the locale prints them.
std::string printable(std::string_view text, text_charset charset) {
  std::string shown;
  for (const char c : text) shown += screen_character(static_cast<std::uint8_t>(c), charset);
  return shown;
}

// A picture to be written, and the line that says so once it is in place.
struct picture_file {
  std::filesystem::path name;
  std::vector<std::uint8_t> bytes;
  std::string line;
};

std::optional<std::vector<picture_file>> draw_pictures(const std::filesystem::path& folder,
                                                       const std::vector<previewed_menu>& previews,
                                                       std::ostream& err) {
  const text_charset charset = locale_text_charset();
  std::vector<picture_file> pictures;
  std::vector<screen> screens;
  std::vector<std::string> captions;
  for (const previewed_menu& menu : previews) {
    const std::filesystem::path name = folder / (menu.stem + ".png");
    std::optional<std::vector<std::uint8_t>> bytes = screen_png(menu.shown);
    if (!bytes) {
      err << "kvr: " << name.string() << " cannot be drawn.\n";
      return std::nullopt;
    }
    pictures.push_back(
        {name, std::move(*bytes), name.string() + ": " + printable(menu.heading, charset) + "\n"});
    screens.push_back(menu.shown);
    captions.push_back(menu.stem);
  }
  if (previews.empty()) return pictures;
  const std::filesystem::path name = folder / (std::string(overview_stem) + ".png");
  std::optional<std::vector<std::uint8_t>> bytes = png_file(overview_pixels(screens, captions));
  if (!bytes) {
    err << "kvr: " << name.string() << " cannot be drawn.\n";
    return std::nullopt;
  }
  const overview_layout layout = layout_overview(screens.size());
  const std::string shrunk =
      layout.shrink > 1 ? ", at 1/" + std::to_string(layout.shrink) + " of their size" : "";
  pictures.push_back({name, std::move(*bytes),
                      name.string() + ": the " + std::to_string(screens.size()) +
                          (screens.size() == 1 ? " menu" : " menus") + " side by side, " +
                          std::to_string(layout.columns) + " to a row" + shrunk + "\n"});
  return pictures;
}

// Writes every picture beside its name, and only when all are written
// renames them into place, with signals held so that an interruption finds
// either all the earlier pictures or all the new ones. A name that may not
// be replaced (a folder, a device) stops the run before anything is written.
bool replace_pictures(const std::vector<picture_file>& pictures, std::ostream& err) {
  for (const picture_file& picture : pictures) {
    if (auto refusal = replacement_file::refusal(picture.name)) {
      err << "kvr: " << picture.name.string() << " cannot be replaced: " << *refusal << ".\n";
      return false;
    }
  }
  std::vector<replacement_file> files;
  for (const picture_file& picture : pictures) {
    std::string reason;
    std::optional<replacement_file> file = replacement_file::create(picture.name, &reason);
    if (!file) {
      err << "kvr: " << picture.name.string() << " cannot be created: " << reason << ".\n";
      return false;
    }
    if (auto failure = file->write(picture.bytes)) {
      err << "kvr: " << picture.name.string() << " cannot be written: " << *failure << ".\n";
      return false;
    }
    files.push_back(std::move(*file));
  }
  held_signals held;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (auto failure = files[i].replace()) {
      err << "kvr: " << pictures[i].name.string() << " cannot be replaced: " << *failure << ".\n";
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<loaded_menus> load_menus(const std::string& file, const compile_options& options,
                                       std::ostream& out, std::ostream& err) {
  if (!names_menu_program(file)) return compile_source_file(file, options, out, err);
  std::optional<menu_file> read = read_menu_file(file, err);
  if (!read) return std::nullopt;
  const std::size_t menus = read->image.menus.size();
  const std::size_t cursors = read->image.cursors.size();
  return loaded_menus{std::move(read->image), std::move(read->image_bytes),
                      std::vector<std::optional<std::string>>(menus),
                      std::vector<std::optional<std::string>>(cursors)};
}

int run_preview(const std::string& file, bool colored, const compile_options& options,
                std::ostream& out, std::ostream& err) {
  const auto menus = load_menus(file, options, out, err);
  if (!menus) return exit_not_generated;
  if (menus->image.menus.empty()) out << file << " has no menus.\n";
  const text_charset charset = locale_text_charset();
  const text_color look = colored ? text_color::terminal : text_color::plain;
  for (const previewed_menu& menu : previews_of(*menus)) {
    out << printable(menu.heading, charset) << "\n";
    write_own_controls(out, screen_text(menu.shown, look, charset));
  }
  return exit_generated;
}

int run_preview_png(const std::string& folder_name, const std::string& file,
                    const compile_options& options, std::ostream& out, std::ostream& err) {
  const std::filesystem::path folder = folder_name;
  const auto menus = load_menus(file, options, out, err);
  if (!menus) return exit_not_generated;
  if (menus->image.menus.empty()) out << file << " has no menus.\n";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder)) {
    err << "kvr: " << folder.string() << " cannot be made a folder"
        << (error ? ": " + error.message() : std::string()) << ".\n";
    return exit_not_generated;
  }
  const auto pictures = draw_pictures(folder, previews_of(*menus), err);
  if (!pictures || !replace_pictures(*pictures, err)) return exit_not_generated;
  for (const picture_file& picture : *pictures) out << picture.line;
  return exit_generated;
}

}  // namespace kvr

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "image/image_format.h"
#include "installer/platform.h"

namespace install {

namespace file_flags {
inline constexpr std::uint16_t menu_program = 1;
inline constexpr std::uint16_t driver = 2;
inline constexpr std::uint16_t backup = 4;  // rename an existing destination file first
}  // namespace file_flags

// A file of an application's set, installed under its own name.
struct file_record {
  std::string_view source_name;  // on the release disk
  std::string_view backup_name;
  std::uint16_t flags = 0;
};

struct application_entry {
  std::string_view name;
  std::string_view command_alias;  // empty: no MOUSE.BAT; AUTOEXEC.BAT starts the driver itself
  std::span<const file_record> file_set;
};

enum class graphics_kind { ibm, hercules };

struct graphics_driver_record {
  graphics_kind kind;
  std::string_view source_name;  // installed under the same name
  std::uint16_t cell_bytes = 0;  // bytes one character cell takes in that graphics mode
};

namespace file_sets {
constexpr file_record menu_program_file(std::string_view name) {
  return {name, {}, file_flags::menu_program};
}
inline constexpr file_record resident_driver{"TALVORIN.COM", {}, file_flags::driver};

inline constexpr std::array<file_record, 2> lotus{
    {menu_program_file("M_LOTUS.COM"), resident_driver}};
inline constexpr std::array<file_record, 2> mp80{
    {menu_program_file("M_MP80.COM"), resident_driver}};
inline constexpr std::array<file_record, 4> pe{{
    menu_program_file("M_PE.COM"),
    resident_driver,
    {"PE.PRO", "OLDPE.PRO", file_flags::backup},
    {"PE.HLP", "OLDPE.HLP", file_flags::backup},
}};
inline constexpr std::array<file_record, 2> vc80{
    {menu_program_file("M_VC80.COM"), resident_driver}};
inline constexpr std::array<file_record, 2> sc3{{menu_program_file("M_SC3.COM"), resident_driver}};
inline constexpr std::array<file_record, 2> write{
    {menu_program_file("M_WRITE.COM"), resident_driver}};
inline constexpr std::array<file_record, 2> vw{{menu_program_file("M_VW.COM"), resident_driver}};
inline constexpr std::array<file_record, 2> ws{{menu_program_file("M_WS.COM"), resident_driver}};
inline constexpr std::array<file_record, 2> wp{{menu_program_file("M_WP.COM"), resident_driver}};
inline constexpr std::array<file_record, 1> dozezor{{{"DOZEZOR.COM", {}, file_flags::driver}}};
inline constexpr std::array<file_record, 2> fc{{menu_program_file("M_FC.COM"), resident_driver}};
inline constexpr std::array<file_record, 2> dbase{
    {menu_program_file("M_DBASE.COM"), resident_driver}};
inline constexpr std::array<file_record, 2> access{
    {menu_program_file("M_ACCESS.COM"), resident_driver}};
inline constexpr std::array<file_record, 2> fw{{menu_program_file("M_FW.COM"), resident_driver}};
// A PLAIN.COM of the user's own is kept under a name of its own rather than overwritten.
inline constexpr std::array<file_record, 3> plain{{
    menu_program_file("M_PLAIN.COM"),
    resident_driver,
    {"PLAIN.COM", "OLDPLAIN.COM", file_flags::backup},
}};
}  // namespace file_sets

// Searched in this order; the first equal name wins. Entries that share a file set are one
// installation under two names.
inline constexpr std::array<application_entry, 23> application_table{{
    {"LOTUS", "LOTUS", file_sets::lotus},
    {"MULTIPLAN", "MP80", file_sets::mp80},
    {"MP80", "MP80", file_sets::mp80},
    {"PE", "PE", file_sets::pe},
    {"VISICALC", "VC80", file_sets::vc80},
    {"VC80", "VC80", file_sets::vc80},
    {"SUPERCALC", "SC3", file_sets::sc3},
    {"SC3", "SC3", file_sets::sc3},
    {"WRITE", "WRITE", file_sets::write},
    {"VW", "VW", file_sets::vw},
    {"WORDSTAR", "WS", file_sets::ws},
    {"WS", "WS", file_sets::ws},
    {"WP", "WP", file_sets::wp},
    {"MICROSOFT", {}, file_sets::dozezor},
    {"DOZEZOR", {}, file_sets::dozezor},
    {"FC", "FC", file_sets::fc},
    {"FLASHCALC", "FC", file_sets::fc},
    {"DBASE", "DBASE", file_sets::dbase},
    {"SYMPHONY", "ACCESS", file_sets::access},
    {"ACCESS", "ACCESS", file_sets::access},
    {"FRAMEWORK", "FW", file_sets::fw},
    {"FW", "FW", file_sets::fw},
    {"PLAIN", "PLAIN", file_sets::plain},
}};

inline constexpr graphics_driver_record ibm_graphics{graphics_kind::ibm, "V_KVRIBM.BIN", 16};
inline constexpr graphics_driver_record hercules_graphics{graphics_kind::hercules, "V_KVRHGC.BIN",
                                                          8};

// Shown before the first application question; the long names are accepted but not listed.
inline constexpr std::array<std::string_view, 15> application_list_lines{{
    "   LOTUS    (Lotus 1-2-3)",
    "   MP80     (Multiplan)",
    "   VC80     (VisiCalc)",
    "   FC       (FlashCalc)",
    "   SC3      (SuperCalc 3)",
    "   WP       (Multimate)",
    "   WS       (WordStar)",
    "   VW       (Volkswriter)",
    "   PE       (IBM Personal Editor)",
    "   WRITE    (PFS:WRITE)",
    "   DBASE    (dBase II)",
    "   DOZEZOR  (Microsoft Word...)",
    "   ACCESS   (Symphony)",
    "   FW       (Framework)",
    "   PLAIN    (Generic pop-up menus)",
}};

// Behind the loader: the image header's max_menu_cells and total_size words.
inline constexpr std::uint32_t menu_cells_offset = kvr::image_format::program_max_menu_cells;
inline constexpr std::uint32_t menu_bytes_offset = kvr::image_format::program_total_size;

// The entry of that exact (upper-case) name, or none.
const application_entry* find_application(std::string_view name);

// The entries that share the Framework file set, whose driver needs a switch of its own with
// Hercules graphics.
bool is_framework(const application_entry& entry);

// A word of a menu program, or why there is none.
struct menu_word {
  std::optional<std::uint16_t> value;
  bool opened = false;  // false: the file could not be opened at all
};

// The little-endian word at the offset of a release-disk file. Without a value after printing
// why: "can't open", or the file ends before the word.
menu_word read_menu_word(platform& system, std::string_view file_name, std::uint32_t offset);

// The two words of an installed menu program that size the resident driver's menu memory.
struct menu_figures {
  std::uint16_t bytes = 0;  // the image's total_size
  std::uint16_t cells = 0;  // the image's max_menu_cells
};

// The menu memory in bytes that MOUSE.BAT asks of the resident driver: room for the image and,
// with graphics, cell_bytes for each saved cell of the largest menu instead of two.
std::uint32_t menu_memory_figure(const menu_figures& menu,
                                 const std::optional<graphics_driver_record>& graphics);

}  // namespace install

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace dos {

std::uint16_t data_segment();

// The registers of one software interrupt, in and out. DS and ES start as the program's own data
// segment.
struct registers {
  std::uint32_t eax = 0;
  std::uint32_t ebx = 0;
  std::uint32_t ecx = 0;
  std::uint32_t edx = 0;
  std::uint32_t esi = 0;
  std::uint32_t edi = 0;
  std::uint16_t ds = data_segment();
  std::uint16_t es = data_segment();
  std::uint16_t flags = 0;

  bool carry() const { return (flags & 0x0001) != 0; }
  bool zero() const { return (flags & 0x0040) != 0; }
  std::uint16_t ax() const { return static_cast<std::uint16_t>(eax); }
  std::uint16_t bx() const { return static_cast<std::uint16_t>(ebx); }
  std::uint16_t cx() const { return static_cast<std::uint16_t>(ecx); }
  std::uint16_t dx() const { return static_cast<std::uint16_t>(edx); }
};

// Interrupt 21h, DOS's functions, and interrupt 16h, the BIOS keyboard.
void call_dos(registers& block);
void call_keyboard_bios(registers& block);

// The offset of an object of the program's data in its data segment, as DOS takes it in DX or DI.
inline std::uint32_t offset_of(const void* object) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(object));
}
// The program's code segment; data_segment() is above.
std::uint16_t code_segment();
// Copies bytes from anywhere in the first megabyte into the program's data.
void copy_from_far(void* destination, std::uint16_t segment, std::uint16_t offset,
                   std::uint16_t count);

using handle = std::uint16_t;
inline constexpr handle standard_input = 0;
inline constexpr handle standard_output = 1;

// What a DOS function gave: its value (a handle, a count) or, when it failed, DOS's error code.
struct result {
  std::uint16_t value = 0;
  std::uint16_t error = 0;
  explicit operator bool() const { return error == 0; }
};

// DOS error codes that callers tell apart.
namespace error {
inline constexpr std::uint16_t file_not_found = 2;
inline constexpr std::uint16_t path_not_found = 3;
inline constexpr std::uint16_t access_denied = 5;
inline constexpr std::uint16_t file_exists = 80;
}  // namespace error

// File names go to DOS as zero-terminated texts of at most 127 characters; a longer one fails as
// a path that is not found. Files are opened for reading only.
result open_file(std::string_view name);
// Creates the file, or empties an existing one.
result create_file(std::string_view name);
// Creates the file, failing with error::file_exists when anything of that name is there (DOS 3
// and later).
result create_new_file(std::string_view name);
result read_file(handle file, void* buffer, std::uint16_t count);
// The count stored; fewer than handed over when the disk is full.
result write_file(handle file, const void* bytes, std::uint16_t count);
// Where a seek counts from; an offset from the current place may be negative (two's complement).
enum class seek_origin : std::uint8_t { start = 0, current = 1 };
result seek_file(handle file, std::uint32_t offset, seek_origin origin = seek_origin::start);
result close_file(handle file);
// The device information word of an open handle (function 44h, 00h).
result device_information(handle file);
inline constexpr std::uint16_t is_device = 0x80;         // a device, not a file on a disk
inline constexpr std::uint16_t is_console_input = 0x01;  // of a device: the keyboard
// Never replaces an existing file; both names on the same drive.
result rename_file(std::string_view old_name, std::string_view new_name);
result delete_file(std::string_view name);
// The file's attribute bits; fails when nothing of that name is there.
result file_attributes(std::string_view name);
// The canonical form of a zero-terminated name (DOS 3 and later): its drive and whole path from
// the root, in upper case, each part cut to what DOS keeps of it, zero-terminated in
// `canonical`. False when DOS gives none. The file need not exist.
bool canonical_name(const char* name, std::span<char, 128> canonical);

// Writes the whole text to the handle, as far as DOS takes it.
void write_text(handle file, std::string_view text);
void print(std::string_view text);

struct free_space_figures {
  std::uint16_t sectors_per_cluster = 0;
  std::uint16_t free_clusters = 0;
  std::uint16_t bytes_per_sector = 0;
};
// Drive numbers count from 1 for A:, 0 being the current drive; none when there is no such drive.
std::optional<free_space_figures> free_space(std::uint8_t drive);

struct version_number {
  std::uint8_t major = 0;  // 0 on DOS 1, which does not know the function
  std::uint8_t minor = 0;
};
version_number version();

// An interrupt vector's contents, through DOS (functions 35h and 25h).
struct far_address {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;
};
far_address interrupt_vector(std::uint8_t number);
void set_interrupt_vector(std::uint8_t number, far_address address);

// The command tail of the program segment prefix: what followed the program's name on its
// command line, without the Enter that ends it.
std::string_view command_tail();

// Called before the program ends by end_program, whatever ends it: one cleanup at a time, for
// what the program changed outside itself (interrupt vectors, the interrupt controller). nullptr
// takes it away.
void set_cleanup(void (*cleanup)(void* context), void* context);
// Runs the cleanup now, once: for a program that has more to say before it ends.
void run_cleanup();

// Ends the program with the errorlevel, after the cleanup.
[[noreturn]] void end_program(int errorlevel);
// Prints the message (and a line end) and ends the program with the errorlevel.
[[noreturn]] void fail(std::string_view message, int errorlevel);

}  // namespace dos

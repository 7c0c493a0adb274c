/*
 * Builds a floppy image in memory from a table of formats. The row for the wanted size gives a
 * layout, which goes into the boot sector and also yields the offsets at which the allocation
 * tables and the root folder are filled in, so the two agree. The image starts as zeros, and what
 * an empty disk needs beyond zeros is written over them.
 */
#include "installer/fat/empty_floppy.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "installer/fat/fat_entries.h"
#include "installer/fat/fat_layout.h"

namespace install {

namespace {

struct floppy_format {
  std::uint32_t kilobytes;
  std::uint8_t sectors_per_cluster;
  std::uint16_t root_entries;
  std::uint8_t media;
  std::uint8_t sectors_per_fat;
  std::uint8_t sectors_per_track;
  std::uint8_t heads;
};

// 512-byte sectors, one reserved sector (the boot sector) and two allocation tables throughout.
constexpr floppy_format formats[] = {
    {160, 1, 64, 0xFE, 1, 8, 1},    {180, 1, 64, 0xFC, 2, 9, 1},    {320, 2, 112, 0xFF, 1, 8, 2},
    {360, 2, 112, 0xFD, 2, 9, 2},   {720, 2, 112, 0xF9, 3, 9, 2},   {1200, 1, 224, 0xF9, 7, 15, 2},
    {1440, 1, 224, 0xF0, 9, 18, 2}, {2880, 2, 240, 0xF0, 9, 36, 2},
};

constexpr std::uint32_t sector_bytes = boot_sector::bytes;
constexpr std::size_t program_offset = boot_sector::program;

// The boot sector's program, loaded at 0000:7C00: it prints the message that follows it and
// starts the PC again from the next disk once a key is pressed.
//   cli / xor ax,ax / mov ds,ax / mov ss,ax / mov sp,7C00h / sti / mov bx,7 / mov si,message
//   next: lodsb / test al,al / jz wait / mov ah,0Eh / int 10h / jmp next
//   wait: xor ax,ax / int 16h / int 19h
constexpr std::uint8_t boot_program[] = {
    0xFA, 0x31, 0xC0, 0x8E, 0xD8, 0x8E, 0xD0, 0xBC, 0x00,
    0x7C, 0xFB, 0xBB, 0x07, 0x00, 0xBE, 0x00, 0x00,  // the message's address, filled in below
    0xAC, 0x84, 0xC0, 0x74, 0x06, 0xB4, 0x0E, 0xCD, 0x10,
    0xEB, 0xF5, 0x31, 0xC0, 0xCD, 0x16, 0xCD, 0x19};
// Index of the address in `mov si`: the instructions ahead of it take bytes 0 to 13 and its opcode
// byte 14. It must follow any change to them.
constexpr std::size_t message_address_at = 15;
constexpr char boot_message[] =
    "\r\nThis disk cannot start the PC: it holds no system.\r\n"
    "Put in a system disk and press a key.\r\n";

// The unsigned cast matters where char is signed: a byte such as 0x84 would be negative there and
// fail the test against 0x20, though it is allowed.
bool label_allowed(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && std::string_view("\"*+,./:;<=>?[\\]|").find(c) == std::string_view::npos;
}

// The label as stored, upper-cased and padded with blanks: "ab" becomes "AB" and nine blanks, and
// an empty label becomes eleven blanks, not none.
std::optional<std::array<char, 11>> label_field(const std::string& label) {
  std::array<char, 11> field;
  field.fill(' ');
  if (label.size() > field.size() || !std::all_of(label.begin(), label.end(), label_allowed)) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < label.size() && i < field.size(); ++i) {
    const char c = label[i];
    field[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return field;
}

fat_layout layout_of(const floppy_format& format) {
  fat_layout layout;
  layout.bytes_per_sector = sector_bytes;
  layout.sectors_per_cluster = format.sectors_per_cluster;
  layout.reserved_sectors = 1;
  layout.fat_count = 2;
  layout.root_entries = format.root_entries;
  // For 1440 KB this is 1440 * 1024 / 512 = 2880 sectors.
  layout.total_sectors = format.kilobytes * 1024 / sector_bytes;
  layout.sectors_per_fat = format.sectors_per_fat;
  layout.media = format.media;
  return layout;
}

// Cuts text that is wider than the field; shorter text leaves the field's remaining bytes as they
// were.
void put_text(std::span<std::uint8_t> sector, boot_field field, std::string_view text) {
  std::memcpy(sector.data() + field.offset, text.data(), std::min(text.size(), field.width));
}

void write_boot_sector(std::span<std::uint8_t> sector, const floppy_format& format,
                       const volume_name& name, const std::array<char, 11>& label) {
  // A short jump counts from the end of its own two bytes, hence the - 2; the third byte is a nop.
  const std::uint8_t jump[] = {0xEB, program_offset - 2, 0x90};
  std::memcpy(sector.data(), jump, sizeof jump);
  put_text(sector, boot_sector::maker, "KVR DISK");
  put_layout(sector, layout_of(format));
  put_field(sector, boot_sector::sectors_per_track, format.sectors_per_track);
  put_field(sector, boot_sector::heads, format.heads);
  put_field(sector, boot_sector::extended_signature, 0x29);
  put_field(sector, boot_sector::serial, name.serial);
  put_text(sector, boot_sector::label,
           name.label.empty() ? "NO NAME    " : std::string_view(label.data(), label.size()));
  put_text(sector, boot_sector::file_system, "FAT12   ");
  std::memcpy(sector.data() + program_offset, boot_program, sizeof boot_program);
  // The message lies right behind the program, and its address is the load address 7C00h plus its
  // offset in the sector. The copy below takes its closing zero too, where the print loop stops.
  const std::size_t message = program_offset + sizeof boot_program;
  put_word(sector, program_offset + message_address_at, 0x7C00 + message);
  std::memcpy(sector.data() + message, boot_message, sizeof boot_message);
  put_field(sector, boot_sector::signature, 0xAA55);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> empty_floppy_image(std::uint32_t kilobytes,
                                                            const volume_name& name) {
  const auto format =
      std::find_if(std::begin(formats), std::end(formats),
                   [&](const floppy_format& f) { return f.kilobytes == kilobytes; });
  const std::optional<std::array<char, 11>> label = label_field(name.label);
  if (format == std::end(formats) || !label) return std::nullopt;
  std::vector<std::uint8_t> image(std::size_t{kilobytes} * 1024, 0);
  write_boot_sector(std::span(image).first(sector_bytes), *format, name, *label);
  const fat_layout layout = layout_of(*format);
  for (std::uint32_t table = 0; table < layout.fat_count; ++table) {
    // Entries 0 and 1: the media type, then an end mark.
    const std::size_t at = layout.fat_offset(table);
    // In FAT12 two entries share three bytes: F0 FF FF, for 1440 KB, reads as entry 0 = FF0h and
    // entry 1 = FFFh.
    image[at] = format->media;
    image[at + 1] = 0xFF;
    image[at + 2] = 0xFF;
  }
  // The label takes the first root entry; its time, cluster and size stay zero, and so does the
  // next entry, which ends the folder.
  if (!name.label.empty()) {
    const std::size_t root = layout.root_offset();
    std::memcpy(image.data() + root, label->data(), label->size());
    image[root + fat_field::attributes] = fat_attribute::label;
  }
  return image;
}

std::string standard_floppy_size_list(std::string_view between, std::string_view before_last) {
  std::string text;
  for (std::size_t i = 0; i < std::size(standard_floppy_sizes); ++i) {
    // With eight sizes, i = 7 gets `before_last` and 1 to 6 get `between`.
    if (i > 0) text += i + 1 == std::size(standard_floppy_sizes) ? before_last : between;
    text += std::to_string(standard_floppy_sizes[i]);
  }
  return text;
}

}  // namespace install

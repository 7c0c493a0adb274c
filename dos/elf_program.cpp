/*
 * Turns the bytes of a linked ELF file into maps of its sections and symbols. After the magic
 * check it collects all section headers first, because section names and a symbol table's names
 * are found through the index of another header. A second pass copies the contents and reads the
 * symbols. The reader answers an access outside the file with zero or nothing and remembers it, so
 * the passes run on without checks and one test at the end rejects the file.
 */
#include "dos/elf_program.h"

#include <cstring>

namespace dos {

namespace {

constexpr std::uint32_t section_without_bytes = 8;  // SHT_NOBITS
constexpr std::uint32_t symbol_table = 2;           // SHT_SYMTAB
constexpr std::size_t section_header_size = 40;
constexpr std::size_t symbol_size = 16;

// Reads little-endian fields of the file, remembering whether any lay outside it.
class reader {
 public:
  explicit reader(std::span<const std::uint8_t> file) : file_(file) {}

  bool fits(std::uint64_t offset, std::uint64_t size) const {
    // Subtracting, after the first test has ruled out a negative result, avoids a sum that could
    // wrap. In a 100-byte file, offset 96 leaves room for 4 bytes and no more.
    return offset <= file_.size() && size <= file_.size() - offset;
  }
  std::uint32_t word(std::uint64_t offset, int bytes) {
    if (!fits(offset, static_cast<std::uint64_t>(bytes))) {
      outside_ = true;
      return 0;
    }
    std::uint32_t value = 0;
    // Starts at the highest byte, so the bytes 34 12 give 0x1234.
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | file_[offset + i];
    return value;
  }
  std::span<const std::uint8_t> bytes(std::uint64_t offset, std::uint64_t size) {
    if (!fits(offset, size)) {
      outside_ = true;
      return {};
    }
    return file_.subspan(offset, size);
  }
  // The zero-terminated name at the offset of a string table.
  std::string name(std::span<const std::uint8_t> table, std::uint32_t offset) {
    if (offset >= table.size()) {
      outside_ = true;
      return {};
    }
    const auto* start = reinterpret_cast<const char*>(table.data() + offset);
    // The table's end bounds the search, so a name without its zero stops there.
    return std::string(start, strnlen(start, table.size() - offset));
  }
  bool outside() const { return outside_; }

 private:
  std::span<const std::uint8_t> file_;
  bool outside_ = false;
};

struct section_header {
  std::uint32_t name, type, address, offset, size, link;
};

section_header read_section_header(reader& in, std::uint64_t at) {
  // The flags word at offset 8 is passed over.
  return {in.word(at, 4),      in.word(at + 4, 4),  in.word(at + 12, 4),
          in.word(at + 16, 4), in.word(at + 20, 4), in.word(at + 24, 4)};
}

void read_symbols(reader& in, const section_header& symbols, const section_header& names,
                  elf_program& program) {
  const auto table = in.bytes(names.offset, names.size);
  // An incomplete entry at the end is ignored.
  for (std::uint64_t at = 0; at + symbol_size <= symbols.size; at += symbol_size) {
    const std::uint32_t name = in.word(symbols.offset + at, 4);
    if (name == 0) continue;
    // Of several symbols with one name, the last one read stays.
    program.symbols[in.name(table, name)] = in.word(symbols.offset + at + 4, 4);
  }
}

}  // namespace

std::optional<elf_program> read_elf_program(std::span<const std::uint8_t> file,
                                            std::string& problem) {
  static constexpr std::uint8_t magic[] = {0x7F, 'E', 'L', 'F', 1, 1};
  // 52 bytes is the whole 32-bit ELF header, so the fields read from it below lie inside the file.
  if (file.size() < 52 || std::memcmp(file.data(), magic, sizeof magic) != 0) {
    problem = "not a little-endian 32-bit ELF file";
    return std::nullopt;
  }
  reader in(file);
  const std::uint32_t table = in.word(32, 4);
  const std::uint32_t count = in.word(48, 2);
  const std::uint32_t names_index = in.word(50, 2);
  std::vector<section_header> headers;
  for (std::uint32_t i = 0; i < count; ++i) {
    headers.push_back(read_section_header(in, table + std::uint64_t{i} * section_header_size));
  }
  if (names_index >= headers.size()) {
    problem = "the ELF file has no table of section names";
    return std::nullopt;
  }
  const auto names = in.bytes(headers[names_index].offset, headers[names_index].size);
  elf_program program;
  for (const section_header& header : headers) {
    elf_section section{header.address, header.size, {}};
    // Such a section's size counts memory only, so it must not be checked against the file.
    if (header.type != section_without_bytes) {
      const auto bytes = in.bytes(header.offset, header.size);
      section.bytes.assign(bytes.begin(), bytes.end());
    }
    program.sections[in.name(names, header.name)] = std::move(section);
    if (header.type == symbol_table && header.link < headers.size()) {
      read_symbols(in, header, headers[header.link], program);
    }
  }
  if (in.outside()) {
    problem = "the ELF file's tables point outside it";
    return std::nullopt;
  }
  return program;
}

}  // namespace dos

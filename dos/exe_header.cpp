#include "dos/exe_header.h"

namespace dos {

namespace {

constexpr std::uint32_t paragraph = 16;
constexpr std::uint32_t page = 512;

std::uint32_t paragraphs(std::uint32_t bytes) { return (bytes + paragraph - 1) / paragraph; }

void put_word(std::vector<std::uint8_t>& file, std::size_t at, std::uint32_t value) {
  file[at] = static_cast<std::uint8_t>(value);
  file[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

}  // namespace

std::vector<std::uint8_t> make_exe(const exe_layout& layout) {
  const std::uint32_t code_paragraphs = paragraphs(static_cast<std::uint32_t>(layout.code.size()));
  const auto data_size = static_cast<std::uint32_t>(layout.data.size());
  const std::uint32_t file_size = exe_header_size + code_paragraphs * paragraph + data_size;
  // DOS adds this much memory behind the loaded image: the rest of the data segment.
  const std::uint32_t extra = paragraphs(layout.data_memory_size) - paragraphs(data_size);

  std::vector<std::uint8_t> file(exe_header_size + code_paragraphs * paragraph);
  file[0] = 'M';
  file[1] = 'Z';
  put_word(file, 0x02, file_size % page);               // bytes in the last page
  put_word(file, 0x04, (file_size + page - 1) / page);  // pages, the last one partly used
  put_word(file, 0x06, 0);                              // relocations
  put_word(file, 0x08, exe_header_size / paragraph);    // header paragraphs
  put_word(file, 0x0A, extra);                          // extra paragraphs needed
  put_word(file, 0x0C, extra);                          // and wanted: no more
  put_word(file, 0x0E, code_paragraphs);                // SS, from the image's start
  put_word(file, 0x10, layout.stack_top);               // SP
  put_word(file, 0x14, layout.entry);                   // IP
  put_word(file, 0x16, 0);                              // CS, from the image's start
  put_word(file, 0x18, 0x1C);                           // where relocations would start
  std::copy(layout.code.begin(), layout.code.end(), file.begin() + exe_header_size);
  file.insert(file.end(), layout.data.begin(), layout.data.end());
  return file;
}

}  // namespace dos

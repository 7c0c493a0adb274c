// The EXE writer of the DOS toolchain: turns a program that ld.lld linked with dos.ld into a
// small-model DOS .EXE, and says how much room its code, heap and stack have.
//
//   make_exe PROGRAM.elf PROGRAM.EXE
//
// Exit status 0 when the EXE was written, 1 when the program does not fit or the ELF file is not
// one that dos.ld laid out; the EXE is then not touched.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "dos/elf_program.h"
#include "dos/exe_header.h"

namespace {

constexpr std::uint32_t segment_size = 0x10000;

// The places in the program that the EXE needs, as dos.ld and the start file name them.
struct program_layout {
  const dos::elf_section* code = nullptr;
  const dos::elf_section* data = nullptr;
  std::uint32_t entry = 0;
  std::uint32_t heap_start = 0;
  std::uint32_t heap_end = 0;
  std::uint32_t stack_top = 0;
};

std::optional<program_layout> find_layout(const dos::elf_program& program, std::string& problem) {
  program_layout layout;
  for (const auto& [name, place] : {std::pair{".text", &layout.code}, {".data", &layout.data}}) {
    const auto found = program.sections.find(name);
    if (found == program.sections.end()) {
      problem = std::string("no section ") + name;
      return std::nullopt;
    }
    *place = &found->second;
  }
  for (const auto& [name, value] : {std::pair{"dos_start", &layout.entry},
                                    {"__heap_start", &layout.heap_start},
                                    {"__heap_end", &layout.heap_end},
                                    {"__stack_top", &layout.stack_top}}) {
    const auto found = program.symbols.find(name);
    if (found == program.symbols.end()) {
      problem = std::string("no symbol ") + name + " (is the program linked with dos.ld?)";
      return std::nullopt;
    }
    *value = found->second;
  }
  return layout;
}

std::string layout_problem(const program_layout& layout) {
  if (layout.code->address != 0 || layout.data->address != 0 ||
      layout.code->bytes.size() != layout.code->size) {
    return "the code and the data must both start at address 0 (dos.ld)";
  }
  if (layout.code->size > segment_size) {
    return "the code takes " + std::to_string(layout.code->size) +
           " bytes, more than one 64 KB segment";
  }
  if (layout.data->size > layout.heap_start || layout.heap_start > layout.heap_end ||
      layout.heap_end > layout.stack_top || layout.stack_top >= segment_size) {
    return "the data, the heap and the stack do not fit in one 64 KB segment";
  }
  return {};
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Written beside and renamed into place, so that a failed build leaves no partial EXE.
bool write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  const std::filesystem::path partial = path.string() + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  return !error;
}

int fail(const std::string& input, const std::string& problem) {
  std::cerr << "make_exe: " << input << ": " << problem << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_exe PROGRAM.elf PROGRAM.EXE\n";
    return 1;
  }
  const std::string input(argv[1]);
  const std::filesystem::path output(argv[2]);
  std::string problem;
  const auto program = dos::read_elf_program(read_bytes(input), problem);
  if (!program) return fail(input, problem);
  const auto layout = find_layout(*program, problem);
  if (!layout) return fail(input, problem);
  problem = layout_problem(*layout);
  if (!problem.empty()) return fail(input, problem);

  const std::vector<std::uint8_t> exe = dos::make_exe(
      {layout->code->bytes, layout->data->bytes, layout->stack_top + 16,
       static_cast<std::uint16_t>(layout->entry), static_cast<std::uint16_t>(layout->stack_top)});
  if (!write_bytes(output, exe)) return fail(input, "cannot write " + output.string());
  std::cout << output.filename().string() << ": code " << layout->code->size << " bytes, "
            << segment_size - layout->code->size << " under 64 KB; data " << layout->heap_start
            << " bytes, heap " << layout->heap_end - layout->heap_start << ", stack "
            << layout->stack_top - layout->heap_end << "\n";
  return 0;
}

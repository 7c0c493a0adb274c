/*
 * Wraps the DOS functions of interrupt 21h. A wrapper fills a block of registers, passes it
 * through call_dos, and turns the registers that come back into a value or an error code. File
 * names are first copied into zero-terminated buffers that must live until the call returns. The
 * end of the program is handled here too: one registered cleanup runs before control goes back to
 * DOS.
 */
#include "dos/dos_services.h"

#include <atomic>
#include <cstring>

extern "C" {
void dos_interrupt_21(dos::registers* block);
void dos_interrupt_16(dos::registers* block);
void dos_far_copy(void* destination, std::uint32_t segment, std::uint32_t offset,
                  std::uint32_t count);
// Left by the start file.
extern char dos_command_tail[128];
// Linked into a program only when its memory use is to be reported when it ends.
void dos_report_memory() __attribute__((weak));
[[noreturn]] void dos_end_program(int errorlevel);
}

namespace dos {

namespace {

namespace function {
// Function numbers of interrupt 21h, which go in AH.
constexpr std::uint8_t create = 0x3C;
constexpr std::uint8_t open = 0x3D;
constexpr std::uint8_t close = 0x3E;
constexpr std::uint8_t read = 0x3F;
constexpr std::uint8_t write = 0x40;
constexpr std::uint8_t remove = 0x41;
constexpr std::uint8_t seek = 0x42;
constexpr std::uint8_t attributes = 0x43;
constexpr std::uint8_t device_control = 0x44;
constexpr std::uint8_t end = 0x4C;
constexpr std::uint8_t rename = 0x56;
constexpr std::uint8_t create_new = 0x5B;
constexpr std::uint8_t true_name = 0x60;
constexpr std::uint8_t free_space = 0x36;
constexpr std::uint8_t version = 0x30;
constexpr std::uint8_t get_vector = 0x35;
constexpr std::uint8_t set_vector = 0x25;
}  // namespace function

// The longest name DOS takes, with its terminating zero.
constexpr std::size_t name_room = 128;

// A name as DOS takes it: zero-terminated. A name too long for DOS, or holding a zero byte,
// does not fit.
class dos_name {
 public:
  // At most 127 characters fit beside the zero. A zero byte inside the name is refused because DOS
  // would stop there and act on a different, shorter name.
  explicit dos_name(std::string_view name)
      : fits_(name.size() < name_room && name.find('\0') == std::string_view::npos) {
    if (!fits_) return;
    std::memcpy(text_, name.data(), name.size());
    text_[name.size()] = '\0';
  }
  bool fits() const { return fits_; }
  // Points into this object, so the object must outlive the DOS call that uses it.
  std::uint32_t offset() const { return offset_of(text_); }

 private:
  char text_[name_room] = {};
  bool fits_;
};

// The number goes in bits 8 to 15 and AL below it: 0x25 with 0x24 gives 0x2524.
std::uint32_t function_in_ah(std::uint8_t number, std::uint8_t al = 0) {
  return static_cast<std::uint32_t>(number) << 8 | al;
}

// DOS sets the carry flag on failure and puts the error code in AX; otherwise AX is the answer.
// Functions that answer in another register read the block themselves.
result outcome(const registers& block) {
  if (block.carry()) return {0, block.ax()};
  return {block.ax(), 0};
}

result call_with_name(std::uint8_t number, std::uint8_t al, std::string_view name,
                      std::uint16_t cx = 0) {
  const dos_name zero_terminated(name);
  // A name that does not fit never reaches DOS; the caller sees an ordinary "path not found".
  if (!zero_terminated.fits()) return {0, error::path_not_found};
  registers block;
  block.eax = function_in_ah(number, al);
  block.ecx = cx;
  block.edx = zero_terminated.offset();
  call_dos(block);
  return outcome(block);
}

result call_with_handle(std::uint8_t number, handle file, std::uint32_t buffer = 0,
                        std::uint16_t count = 0) {
  registers block;
  block.eax = function_in_ah(number);
  block.ebx = file;
  block.ecx = count;
  block.edx = buffer;
  call_dos(block);
  return outcome(block);
}

// The one cleanup that end_program runs. A program's state lives in its objects; this is the
// exception, because whatever ends the program (a fatal error deep in the runtime, Ctrl-Break)
// finds no object to ask.
void (*cleanup_function)(void*) = nullptr;
// Belongs to cleanup_function and is handed to it unchanged; it has no meaning while that is null.
void* cleanup_context = nullptr;

}  // namespace

// The same block carries the arguments in and the answers out.
void call_dos(registers& block) { dos_interrupt_21(&block); }
void call_keyboard_bios(registers& block) { dos_interrupt_16(&block); }

std::uint16_t data_segment() {
  std::uint16_t segment = 0;
  asm volatile("movw %%ds, %0" : "=r"(segment));
  return segment;
}

std::uint16_t code_segment() {
  std::uint16_t segment = 0;
  asm volatile("movw %%cs, %0" : "=r"(segment));
  return segment;
}

void copy_from_far(void* destination, std::uint16_t segment, std::uint16_t offset,
                   std::uint16_t count) {
  dos_far_copy(destination, segment, offset, count);
}

// Access mode 0 in AL opens the file for reading only.
result open_file(std::string_view name) { return call_with_name(function::open, 0x00, name); }
// An existing file of this name is cut to zero length. CX 0 gives the file no special attributes.
result create_file(std::string_view name) { return call_with_name(function::create, 0, name); }
// Unlike create_file, this fails when the name already exists, so it cannot overwrite a file.
result create_new_file(std::string_view name) {
  return call_with_name(function::create_new, 0, name);
}
result delete_file(std::string_view name) { return call_with_name(function::remove, 0, name); }

result file_attributes(std::string_view name) {
  const dos_name zero_terminated(name);
  if (!zero_terminated.fits()) return {0, error::path_not_found};
  registers block;
  block.eax = function_in_ah(function::attributes, 0x00);
  block.edx = zero_terminated.offset();
  call_dos(block);
  if (block.carry()) return {0, block.ax()};
  // AL 0 asks for the attributes rather than setting them, and DOS returns them in CX, so
  // outcome() would give the wrong register.
  return {block.cx(), 0};
}

// `name` must already be zero-terminated, as it goes to DOS without a dos_name copy.
bool canonical_name(const char* name, std::span<char, 128> canonical) {
  registers block;
  block.eax = function_in_ah(function::true_name);
  block.esi = offset_of(name);
  block.edi = offset_of(canonical.data());
  call_dos(block);
  return !block.carry();
}

// The value is the number of bytes read, which may be less than `count` and is 0 at the end of the
// file.
result read_file(handle file, void* buffer, std::uint16_t count) {
  return call_with_handle(function::read, file, offset_of(buffer), count);
}

result write_file(handle file, const void* bytes, std::uint16_t count) {
  return call_with_handle(function::write, file, offset_of(bytes), count);
}

result seek_file(handle file, std::uint32_t offset, seek_origin origin) {
  registers block;
  block.eax = function_in_ah(function::seek, static_cast<std::uint8_t>(origin));
  block.ebx = file;
  // DOS takes the offset in two halves, CX high and DX low: 0x12345 goes as 1 and 0x2345. The
  // result holds AX, the low word of the new position.
  block.ecx = offset >> 16;
  block.edx = offset & 0xFFFF;
  call_dos(block);
  return outcome(block);
}

result device_information(handle file) {
  registers block;
  block.eax = function_in_ah(function::device_control, 0x00);
  block.ebx = file;
  call_dos(block);
  if (block.carry()) return {0, block.ax()};
  // The device information word comes back in DX, not AX.
  return {block.dx(), 0};
}

result close_file(handle file) { return call_with_handle(function::close, file); }

result rename_file(std::string_view old_name, std::string_view new_name) {
  const dos_name from(old_name);
  const dos_name to(new_name);
  if (!from.fits() || !to.fits()) return {0, error::path_not_found};
  registers block;
  block.eax = function_in_ah(function::rename);
  block.edx = from.offset();
  block.edi = to.offset();
  call_dos(block);
  return outcome(block);
}

void write_text(handle file, std::string_view text) {
  while (!text.empty()) {
    // One call takes a 16-bit count, so long text goes in pieces of at most 32768 bytes: 70000
    // bytes go as 32768, 32768 and 4464.
    const auto count = static_cast<std::uint16_t>(text.size() < 0x8000 ? text.size() : 0x8000);
    const result written = write_file(file, text.data(), count);
    // DOS reports a full disk as zero bytes written without an error, and the loop would then
    // never end. A partial write goes on from where it stopped.
    if (!written || written.value == 0) return;
    text.remove_prefix(written.value);
  }
}

void print(std::string_view text) { write_text(standard_output, text); }

std::optional<free_space_figures> free_space(std::uint8_t drive) {
  registers block;
  block.eax = function_in_ah(function::free_space);
  block.edx = drive;
  call_dos(block);
  // This function reports an invalid drive by 0xFFFF in AX, not by the carry flag. Drive 0 is the
  // current one, 1 is A.
  if (block.ax() == 0xFFFF) return std::nullopt;
  return free_space_figures{block.ax(), block.bx(), block.cx()};
}

version_number version() {
  registers block;
  block.eax = function_in_ah(function::version);
  call_dos(block);
  // The major version is in AL and the minor in AH: DOS 3.30 returns 0x1E03, read as 3 and 30.
  return {static_cast<std::uint8_t>(block.eax), static_cast<std::uint8_t>(block.eax >> 8)};
}

far_address interrupt_vector(std::uint8_t number) {
  registers block;
  block.eax = function_in_ah(function::get_vector, number);
  call_dos(block);
  return {block.bx(), block.es};
}

void set_interrupt_vector(std::uint8_t number, far_address address) {
  registers block;
  block.eax = function_in_ah(function::set_vector, number);
  block.edx = address.offset;
  // DOS takes the handler's address in DS:DX, so the block's DS must be the handler's segment for
  // this call.
  block.ds = address.segment;
  call_dos(block);
}

std::string_view command_tail() {
  const auto length = static_cast<unsigned char>(dos_command_tail[0]);
  // The first byte is the length and the text follows it. A length above 127 would run past the
  // buffer and gives an empty tail. The view refers to the buffer itself.
  return {dos_command_tail + 1, length < sizeof dos_command_tail ? length : 0u};
}

void set_cleanup(void (*cleanup)(void* context), void* context) {
  // The function is cleared first and set last, so an interruption such as Ctrl-Break finds no
  // cleanup or a matching pair, never a function with another's context. The fences keep the
  // compiler from reordering the stores.
  cleanup_function = nullptr;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  cleanup_context = context;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  cleanup_function = cleanup;
}

void run_cleanup() {
  if (auto* cleanup = cleanup_function) {
    // Cleared before the call, so that a cleanup that itself ends the program does not start
    // again.
    cleanup_function = nullptr;
    cleanup(cleanup_context);
  }
}

void end_program(int errorlevel) {
  run_cleanup();
  // A weak function that was not linked in has a null address, so the report is skipped.
  if (dos_report_memory) dos_report_memory();
  registers block;
  // DOS takes the exit code in AL, so only its low 8 bits survive: 256 becomes 0.
  block.eax = function_in_ah(function::end, static_cast<std::uint8_t>(errorlevel));
  call_dos(block);
  __builtin_unreachable();
}

void fail(std::string_view message, int errorlevel) {
  print(message);
  print("\r\n");
  end_program(errorlevel);
}

}  // namespace dos

// The unmangled name for C and assembly callers; ending this way runs the cleanup too.
void dos_end_program(int errorlevel) { dos::end_program(errorlevel); }

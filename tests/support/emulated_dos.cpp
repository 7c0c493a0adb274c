/*
 * Runs a .COM program on Unicorn's 16-bit x86 processor and plays the parts of DOS and the
 * interrupt controller around it. Unicorn's hooks hand interrupts, port accesses and watched
 * writes to the object, which answers them and records ports, vectors and writes as one ordered
 * list of events, each with the state of the interrupt flag. Handlers, memory and watches have to
 * be set up before run_com. The run ends with an exit code from function 4Ch or with a fault text.
 */
#include "tests/support/emulated_dos.h"

#include <unicorn/unicorn.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "installer/interrupt_controller.h"

namespace kvr {

namespace {

// 1 MB and the 64 KB that a segment near its top reaches beyond it.
constexpr std::uint64_t memory_size = 0x110000;
// Ends a program that loops forever; run_com then reports it as still running.
constexpr std::uint64_t instruction_limit = 2'000'000;
constexpr std::uint32_t interrupt_flag = 0x200;
constexpr std::uint16_t pic_mask_port = install::interrupt_controller::mask_port;
constexpr std::uint16_t unknown_port_value = 0xFF;

// The sum is not wrapped at 1 MB: FFFF:FFFF gives 0x10FFEF, which still lies inside the mapped
// memory.
std::uint64_t linear(far_pointer at) { return std::uint64_t{at.segment} * 16 + at.offset; }

// For errors in using the emulator itself, after which no result would mean anything. Faults of
// the emulated program go to stop instead.
void check(uc_err result, const char* what) {
  if (result == UC_ERR_OK) return;
  std::fprintf(stderr, "emulated_dos: %s: %s\n", what, uc_strerror(result));
  std::abort();
}

const char* kind_name(machine_event::kind kind) {
  switch (kind) {
    case machine_event::kind::port_in:
      return "in";
    case machine_event::kind::port_out:
      return "out";
    case machine_event::kind::set_vector:
      return "set_vector";
    case machine_event::kind::watched_write:
      return "watched_write";
  }
  return "?";
}

}  // namespace

// A write of 0xFF to port 0x21 with interrupts off prints as {out 0x21 0xff cli}. The stream is
// set back to decimal for whatever is printed next.
std::ostream& operator<<(std::ostream& out, const machine_event& event) {
  return out << "{" << kind_name(event.what) << std::hex << " 0x" << event.where << " 0x"
             << event.value << std::dec << (event.interrupts_enabled ? " sti}" : " cli}");
}

// Unicorn is a C library and calls plain functions, so these static ones turn its user pointer
// back into the object. Being nested, they can reach the private members.
struct emulated_dos::hooks {
  static void interrupt(uc_engine*, std::uint32_t number, void* self) {
    static_cast<emulated_dos*>(self)->serve_interrupt(number);
  }
  static std::uint32_t port_in(uc_engine*, std::uint32_t port, int, void* self) {
    return static_cast<emulated_dos*>(self)->port_in(static_cast<std::uint16_t>(port));
  }
  static void port_out(uc_engine*, std::uint32_t port, int, std::uint32_t value, void* self) {
    static_cast<emulated_dos*>(self)->port_out(static_cast<std::uint16_t>(port),
                                               static_cast<std::uint8_t>(value));
  }
  static void write(uc_engine*, uc_mem_type, std::uint64_t address, int size, std::int64_t,
                    void* self) {
    static_cast<emulated_dos*>(self)->record_watched_write(address, size);
  }
};

emulated_dos::emulated_dos() {
  check(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "open");
  check(uc_mem_map(uc_, 0, memory_size, UC_PROT_ALL), "map memory");
  uc_hook hook;
  // A range whose start, 1, lies above its end, 0, tells Unicorn to hook every address.
  check(
      uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&hooks::interrupt), this, 1, 0),
      "hook interrupts");
  check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&hooks::port_in), this, 1, 0,
                    UC_X86_INS_IN),
        "hook in");
  check(uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(&hooks::port_out), this, 1, 0,
                    UC_X86_INS_OUT),
        "hook out");
}

emulated_dos::~emulated_dos() { uc_close(uc_); }

// Memory written through Unicorn's interface does not trigger the write hook, so only the
// program's own writes appear as watched ones.
void emulated_dos::write(far_pointer at, std::span<const std::uint8_t> bytes) {
  check(uc_mem_write(uc_, linear(at), bytes.data(), bytes.size()), "write memory");
}

void emulated_dos::write_word(far_pointer at, std::uint16_t value) {
  const std::uint8_t bytes[] = {static_cast<std::uint8_t>(value),
                                static_cast<std::uint8_t>(value >> 8)};
  write(at, bytes);
}

std::vector<std::uint8_t> emulated_dos::read(far_pointer at, std::size_t length) const {
  std::vector<std::uint8_t> bytes(length);
  check(uc_mem_read(uc_, linear(at), bytes.data(), length), "read memory");
  return bytes;
}

std::uint16_t emulated_dos::read_word(far_pointer at) const {
  const auto bytes = read(at, 2);
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

// The vector table starts at address 0 with four bytes for each vector, offset before segment:
// vector 0x21 lies at 0x84. No event is recorded here; serve_dos adds one when the program asks
// for the change.
void emulated_dos::set_vector(std::uint8_t number, far_pointer handler) {
  const far_pointer entry{0, static_cast<std::uint16_t>(number * 4)};
  write_word(entry, handler.offset);
  write_word({0, static_cast<std::uint16_t>(entry.offset + 2)}, handler.segment);
}

far_pointer emulated_dos::vector(std::uint8_t number) const {
  const auto offset = static_cast<std::uint16_t>(number * 4);
  return {read_word({0, static_cast<std::uint16_t>(offset + 2)}), read_word({0, offset})};
}

// Unicorn's end address is inclusive, hence the 1 taken off. The length must be at least 1,
// because a range ending before its start would watch all memory.
void emulated_dos::watch_writes(far_pointer start, std::size_t length) {
  watch_start_ = linear(start);
  uc_hook hook;
  check(uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&hooks::write), this,
                    watch_start_, watch_start_ + length - 1),
        "hook writes");
}

// A later handler for the same number replaces the earlier one. One for 0x21 is never called,
// since serve_interrupt answers that number itself.
void emulated_dos::on_interrupt(std::uint8_t number, interrupt_handler handler) {
  handlers_[number] = std::move(handler);
}

// Lays out what DOS gives a .COM program: the prefix with INT 20h at offset 0, the code at 0x100
// and a zero word on top of the stack. A plain RET therefore lands at offset 0 of the prefix.
void emulated_dos::run_com(std::span<const std::uint8_t> program) {
  constexpr far_pointer psp{program_segment, 0};
  constexpr std::uint8_t int_20h[] = {0xCD, 0x20};
  write(psp, int_20h);
  write({program_segment, 0x100}, program);
  write_word({program_segment, 0xFFFE}, 0);
  // A .COM program expects all four segment registers to hold its own segment.
  for (int reg : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) {
    const std::uint32_t segment = program_segment;
    check(uc_reg_write(uc_, reg, &segment), "set segment");
  }
  const std::uint32_t sp = 0xFFFE;
  // Interrupts start enabled; bit 1 of the flags always reads as set on x86.
  const std::uint32_t flags = interrupt_flag | 0x2;
  check(uc_reg_write(uc_, UC_X86_REG_SP, &sp), "set sp");
  check(uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags), "set flags");
  // Unicorn works out the first IP from this linear address and CS, so CS must be set before.
  // Emulation stops on reaching the prefix, before its INT 20h is executed.
  const uc_err result =
      uc_emu_start(uc_, linear({program_segment, 0x100}), linear(psp), 0, instruction_limit);
  // Unicorn reports success for a stop from a hook, for reaching the prefix and for using up the
  // instruction limit alike. An exit code or a fault marks the first case, and CS:IP tells the
  // other two apart.
  if (result != UC_ERR_OK) {
    stop(std::string("emulation failed: ") + uc_strerror(result));
  } else if (!exit_code_ && fault_.empty()) {
    const bool at_psp = reg16(UC_X86_REG_IP) == 0 && reg16(UC_X86_REG_CS) == program_segment;
    stop(at_psp ? "returned to the program segment prefix instead of calling function 4Ch"
                : "still running after the instruction limit");
  }
}

void emulated_dos::serve_interrupt(std::uint32_t number) {
  const std::uint16_t ax = reg16(UC_X86_REG_AX);
  if (number == 0x21) {
    serve_dos(ax);
    return;
  }
  // The hook takes the interrupt instead of the vector table, so a handler that the program
  // installed with function 25h is recorded but not run by an INT.
  const auto handler = handlers_.find(static_cast<std::uint8_t>(number));
  if (handler == handlers_.end()) {
    stop("unexpected interrupt " + std::to_string(number));
    return;
  }
  handler->second(*this, ax);
}

void emulated_dos::serve_dos(std::uint16_t ax) {
  const std::uint8_t function = ax >> 8;
  const far_pointer ds_dx{reg16(UC_X86_REG_DS), reg16(UC_X86_REG_DX)};
  switch (function) {
    case 0x09:
      print_dollar_text(ds_dx);
      return;
    case 0x25: {
      const auto number = static_cast<std::uint8_t>(ax);
      set_vector(number, ds_dx);
      // The segment goes in the high word: 1234:0100 is recorded as 0x12340100.
      const auto handler = static_cast<std::uint32_t>(ds_dx.segment) << 16 | ds_dx.offset;
      events_.push_back({machine_event::kind::set_vector, number, handler, interrupts_enabled()});
      return;
    }
    case 0x4C:
      exit_code_ = ax & 0xFF;
      // Read before the stop, so a test can tell whether the program left interrupts enabled.
      interrupts_enabled_at_exit_ = interrupts_enabled();
      uc_emu_stop(uc_);
      return;
    default:
      stop("unexpected DOS function " + std::to_string(function));
  }
}

// The 16-bit offset wraps within the segment, so after 64 KB every byte has been seen and the
// search would only repeat. Text read up to then stays in printed_.
void emulated_dos::print_dollar_text(far_pointer text) {
  for (std::size_t count = 0; count < 0x10000; ++count) {
    const std::uint8_t byte = read(text, 1)[0];
    if (byte == '$') return;
    printed_.push_back(static_cast<char>(byte));
    ++text.offset;
  }
  stop("function 09h found no \"$\" in 64 KB");
}

// The mask port gives back the value last written to it, so a program can read, change and restore
// the mask.
std::uint8_t emulated_dos::port_in(std::uint16_t port) {
  const std::uint8_t value = port == pic_mask_port ? pic_mask_ : unknown_port_value;
  events_.push_back({machine_event::kind::port_in, port, value, interrupts_enabled()});
  return value;
}

void emulated_dos::port_out(std::uint16_t port, std::uint8_t value) {
  if (port == pic_mask_port) pic_mask_ = value;
  events_.push_back({machine_event::kind::port_out, port, value, interrupts_enabled()});
}

// Joins a write to the previous event when it starts where that one ended and the interrupt flag
// is the same. Words written at offsets 0, 2 and 4 become one event at 0 with a length of 6.
// Another event in between, such as a port access, starts a new entry, which keeps the order
// visible.
void emulated_dos::record_watched_write(std::uint64_t address, int size) {
  const auto offset = static_cast<std::uint16_t>(address - watch_start_);
  if (!events_.empty()) {
    machine_event& last = events_.back();
    if (last.what == machine_event::kind::watched_write &&
        static_cast<std::uint16_t>(last.where + last.value) == offset &&
        last.interrupts_enabled == interrupts_enabled()) {
      last.value += static_cast<std::uint32_t>(size);
      return;
    }
  }
  events_.push_back({machine_event::kind::watched_write, offset, static_cast<std::uint32_t>(size),
                     interrupts_enabled()});
}

// The first reason is kept, as later faults may only follow from it.
void emulated_dos::stop(std::string why) {
  if (fault_.empty()) fault_ = std::move(why);
  uc_emu_stop(uc_);
}

std::uint16_t emulated_dos::reg16(int reg) const {
  // Unicorn fills just two bytes for a 16-bit register, so the rest must start as zero.
  std::uint32_t value = 0;
  check(uc_reg_read(uc_, reg, &value), "read register");
  return static_cast<std::uint16_t>(value);
}

bool emulated_dos::interrupts_enabled() const {
  std::uint32_t flags = 0;
  check(uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags), "read flags");
  return (flags & interrupt_flag) != 0;
}

}  // namespace kvr

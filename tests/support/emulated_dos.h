#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

struct uc_struct;

namespace kvr {

struct far_pointer {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  friend bool operator==(const far_pointer&, const far_pointer&) = default;
};

// One thing that a program did to the machine outside plain memory, in the
// order it happened, with the state of the interrupt flag at that moment.
struct machine_event {
  enum class kind { port_in, port_out, set_vector, watched_write };
  kind what;
  // port_in, port_out: the port; set_vector: the vector number;
  // watched_write: the offset of the first byte written, in the watched area.
  std::uint16_t where;
  // port_in: the value read; port_out: the value written; set_vector: the
  // handler as segment * 0x10000 + offset; watched_write: the number of bytes
  // written one after another.
  std::uint32_t value;
  bool interrupts_enabled;
  friend bool operator==(const machine_event&, const machine_event&) = default;
};

std::ostream& operator<<(std::ostream& out, const machine_event& event);

// An 8086 with 1 MB of memory running one .COM program over a DOS of our own:
// interrupt 21h functions 09h, 25h and 4Ch, the interrupt vector table, and
// the 8259 mask register at port 21h. Every other port reads 0xFF. Interrupts
// that are not DOS go to handlers that the caller installs; anything else the
// program asks for stops the run and is reported by `fault`.
class emulated_dos {
 public:
  static constexpr std::uint16_t program_segment = 0x1000;
  using interrupt_handler = std::function<void(emulated_dos&, std::uint16_t ax)>;

  emulated_dos();
  ~emulated_dos();
  emulated_dos(const emulated_dos&) = delete;
  emulated_dos& operator=(const emulated_dos&) = delete;

  void write(far_pointer at, std::span<const std::uint8_t> bytes);
  void write_word(far_pointer at, std::uint16_t value);
  std::vector<std::uint8_t> read(far_pointer at, std::size_t length) const;
  std::uint16_t read_word(far_pointer at) const;

  void set_vector(std::uint8_t number, far_pointer handler);
  far_pointer vector(std::uint8_t number) const;

  void set_pic_mask(std::uint8_t mask) { pic_mask_ = mask; }
  std::uint8_t pic_mask() const { return pic_mask_; }

  // Writes into this area (of at most 64 KB) become watched_write events.
  void watch_writes(far_pointer start, std::size_t length);
  void on_interrupt(std::uint8_t number, interrupt_handler handler);

  // Loads the program at program_segment:0100 as DOS would (CS = DS = ES =
  // SS, a zero word on top of the stack, "int 20h" at offset 0) and runs it
  // until it ends through function 4Ch, breaks a rule, or runs too long.
  void run_com(std::span<const std::uint8_t> program);

  const std::string& printed() const { return printed_; }
  const std::vector<machine_event>& events() const { return events_; }
  std::optional<int> exit_code() const { return exit_code_; }
  bool interrupts_enabled_at_exit() const { return interrupts_enabled_at_exit_; }
  const std::string& fault() const { return fault_; }

 private:
  // The emulator's callbacks, which know the emulator's types.
  struct hooks;
  friend struct hooks;

  void serve_interrupt(std::uint32_t number);
  void serve_dos(std::uint16_t ax);
  void print_dollar_text(far_pointer text);
  std::uint8_t port_in(std::uint16_t port);
  void port_out(std::uint16_t port, std::uint8_t value);
  void record_watched_write(std::uint64_t address, int size);
  void stop(std::string why);
  std::uint16_t reg16(int reg) const;
  bool interrupts_enabled() const;

  uc_struct* uc_ = nullptr;
  std::uint8_t pic_mask_ = 0;
  std::uint64_t watch_start_ = 0;
  std::map<std::uint8_t, interrupt_handler> handlers_;
  std::string printed_;
  std::vector<machine_event> events_;
  std::optional<int> exit_code_;
  bool interrupts_enabled_at_exit_ = false;
  std::string fault_;
};

}  // namespace kvr

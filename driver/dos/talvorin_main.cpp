// TALVORIN.COM's installing part: it reads the command line, refuses a second copy, sets up the
// menu segment, the serial port and the interrupt vectors, says what it did and stays resident
// with everything in front of the menu segment, leaving itself behind.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string_view>

#include "dos/dos_services.h"
#include "driver/dos/command_line.h"
#include "driver/dos/ports.h"
#include "driver/dos/resident.h"

extern "C" {
// Laid out by the linker script: the menu segment starts here, at a paragraph, right behind
// what stays resident.
extern std::uint8_t talvorin_menu_area[];
}

namespace kvr::driver_dos {

// Runs once, while installing: it stays behind with the installing part.
void resident_driver::start(std::uint8_t* menu, std::uint16_t menu_space, std::uint16_t base_port,
                            std::uint8_t irq_mask, bool from_earlier_driver) {
  menu_ = menu;
  menu_space_ = menu_space;
  base_port_ = base_port;
  irq_mask_ = irq_mask;
  from_earlier_driver_ = from_earlier_driver;
  host_.context = this;
  host_.type_key = type_key;
  host_.read_cell = read_cell;
  host_.write_cell = write_cell;
  host_.beep = beep;
  host_.text_mode = text_mode;
  core_ = new (core_storage_) driver::driver_core(menu, menu_space, host_);
  dos::copy_from_far(&known_tail_, 0x40, 0x1C, sizeof known_tail_);
  reset_services();
}

namespace {

constexpr int refused = 1;
constexpr std::uint16_t smallest_menu_space = 64;

struct port_facts {
  std::uint16_t base;
  std::uint8_t vector;
  std::uint8_t irq_mask;
  std::string_view name;
};
// Indexed by the port number minus 1, as the loader's table is.
constexpr port_facts ports[] = {
    {0x3F8, 0x0C, 0x10, "COM1 (3F8h, IRQ 4)"},
    {0x2F8, 0x0B, 0x08, "COM2 (2F8h, IRQ 3)"},
    {0x2F8, 0x0C, 0x10, "COMD (2F8h, IRQ 4)"},
};

void print_number(std::uint32_t value) {
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char text[10];
  for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  dos::print({text, static_cast<std::size_t>(count)});
}

std::uint32_t far_pointer(dos::far_address address) {
  return (static_cast<std::uint32_t>(address.segment) << 16) | address.offset;
}

std::uint16_t far_word(std::uint16_t segment, std::uint16_t offset) {
  std::uint16_t word = 0;
  dos::copy_from_far(&word, segment, offset, sizeof word);
  return word;
}

// A driver with menus is resident when interrupt 33h or a port's vector leads to its signatures.
bool driver_already_resident() {
  const dos::far_address mouse = dos::interrupt_vector(0x33);
  if (far_word(mouse.segment, mouse.offset - 4) == 0xABCD &&
      far_word(mouse.segment, mouse.offset - 2) == 0xDCBA) {
    return true;
  }
  for (const std::uint8_t vector : {0x0B, 0x0C}) {
    const dos::far_address serial = dos::interrupt_vector(vector);
    if (far_word(serial.segment, serial.offset - 6) == 0xABCD &&
        far_word(serial.segment, serial.offset - 4) == 0xFEDC) {
      return true;
    }
  }
  return false;
}

// 1200 baud, 7 data bits, no parity, one stop bit; DTR and RTS power the mouse, OUT2 connects
// the UART to its interrupt request; received bytes raise it.
void start_serial_port(const port_facts& port) {
  out8(port.base + 3, 0x80);
  out8(port.base, 96);
  out8(port.base + 1, 0);
  out8(port.base + 3, 0x02);
  out8(port.base + 4, 0x0B);
  in8(port.base);
  in8(port.base + 5);
  in8(port.base + 2);
  in8(port.base + 6);
  out8(port.base + 1, 0x01);
  asm volatile("cli");
  out8(0x21, in8(0x21) & ~port.irq_mask);
  asm volatile("sti");
}

std::uint32_t hook(std::uint8_t vector, void (*entry)()) {
  const dos::far_address earlier = dos::interrupt_vector(vector);
  dos::set_interrupt_vector(
      vector,
      {static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(entry)), dos::code_segment()});
  return far_pointer(earlier);
}

// The earlier interrupt 33h driver answers function 0 with AX = FFFFh when a mouse is there.
bool earlier_driver_present(dos::far_address earlier) {
  if (earlier.segment == 0 && earlier.offset == 0) return false;
  talvorin_earlier_mouse = far_pointer(earlier);
  mouse_registers reset = {0, 0, 0, 0};
  talvorin_call_earlier_mouse(&reset);
  return reset.ax == 0xFFFF;
}

bool graphics_mode_now() {
  std::uint8_t mode = 0;
  dos::copy_from_far(&mode, 0x40, 0x49, 1);
  return mode != 2 && mode != 3 && mode != 7;
}

int install(const driver_options& options) {
  const auto menu_offset =
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(talvorin_menu_area));
  const std::uint32_t largest = 0x10000 - menu_offset;
  if (options.menu_space < smallest_menu_space || options.menu_space > largest) {
    dos::print("TALVORIN: /m: takes from ");
    print_number(smallest_menu_space);
    dos::print(" to ");
    print_number(largest);
    dos::print(" bytes of menu space: the menus share the driver's one 64 KB segment.\r\n");
    return refused;
  }
  if (driver_already_resident()) {
    dos::print("TALVORIN: a mouse driver with menus is already resident; it stays as it is.\r\n");
    return refused;
  }
  const bool from_earlier = options.source == mouse_source::earlier_driver;
  if (from_earlier && !earlier_driver_present(dos::interrupt_vector(0x33))) {
    dos::print(
        "TALVORIN /B: no mouse driver was loaded before this one to take the mouse from.\r\n");
    return refused;
  }

  const auto menu_space = static_cast<std::uint16_t>(options.menu_space);
  // The menu segment holds no image yet: an empty header with the version that menu programs
  // must carry, marked as taken in.
  std::memset(talvorin_menu_area, 0, smallest_menu_space);
  talvorin_menu_area[2] = image_version & 0xFF;
  talvorin_menu_area[3] = image_version >> 8;
  talvorin_menu_area[image_seen_offset] = image_seen_mark & 0xFF;
  talvorin_menu_area[image_seen_offset + 1] = image_seen_mark >> 8;

  // The stack that the interrupt entries use, filled with a pattern: how deep it was used can be
  // read in the driver's memory.
  std::memset(talvorin_stack_bottom, 0xA5, talvorin_stack_size);

  const port_facts& port = ports[options.port - 1];
  driver_block& block = talvorin_driver_block;
  block.port_number = options.port;
  block.base_port = port.base;
  block.menu_space = menu_space;
  block.menu_segment = static_cast<std::uint16_t>(dos::data_segment() + menu_offset / 16);
  resident.start(talvorin_menu_area, menu_space, port.base, port.irq_mask, from_earlier);

  talvorin_earlier_timer = hook(0x08, talvorin_timer_entry);
  talvorin_earlier_keyboard = hook(0x09, talvorin_keyboard_entry);
  const std::uint32_t earlier_mouse = hook(0x33, talvorin_mouse_entry);
  if (from_earlier) talvorin_earlier_mouse = earlier_mouse;
  hook(port.vector, talvorin_serial_entry);
  start_serial_port(port);

  dos::print("TALVORIN resident mouse driver: ");
  if (from_earlier) {
    dos::print("the mouse of the driver loaded before, found by menus on ");
  } else {
    dos::print("serial mouse on ");
  }
  dos::print(port.name);
  dos::print(", ");
  print_number(menu_space);
  dos::print(" bytes of menu space, ");
  print_number(menu_offset);
  dos::print(" bytes of driver.\r\n");
  if (!options.graphics_driver.empty() || graphics_mode_now()) {
    dos::print("Menus pop up in text modes only: this driver draws no graphics menus");
    if (!options.graphics_driver.empty()) {
      dos::print(" and does not load ");
      dos::print(options.graphics_driver);
    }
    dos::print(".\r\n");
  }

  // The environment's copy goes back to DOS; the program stays up to the menu segment's end.
  dos::registers release;
  release.eax = 0x4900;
  release.es = far_word(dos::data_segment(), 0x2C);
  if (release.es != 0) dos::call_dos(release);
  dos::registers stay;
  stay.eax = 0x3100;
  stay.edx = (menu_offset + menu_space + 15) / 16;
  dos::call_dos(stay);
  return refused;
}

}  // namespace
}  // namespace kvr::driver_dos

extern "C" int main() {
  using namespace kvr::driver_dos;
  const command_line_result line = read_command_line(dos::command_tail());
  if (!line.error.empty()) {
    dos::print("TALVORIN: ");
    dos::print(line.error);
    dos::print(": ");
    dos::print(line.wrong_word);
    dos::print("\r\n");
    dos::print(help_text());
    return refused;
  }
  if (line.options.help) {
    dos::print(help_text());
    return 0;
  }
  return install(line.options);
}

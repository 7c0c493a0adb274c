/*
 * Simulates the path from a serial line to the program's interrupt routine. A byte or a port
 * access may change a UART's output; update_requests turns that into latched requests, and deliver
 * runs the routines they lead to, inside the call that caused them. The interrupt flag, the mask
 * and the in-service register together decide what gets through. Journal entries are written
 * before delivery, so a cause stands ahead of the interrupt it sets off.
 */
#include "tests/support/machine_simulated.h"

#include <cstdio>

#include "installer/interrupt_controller.h"

namespace install {

namespace {

constexpr std::uint16_t controller_command = interrupt_controller::command_port;
constexpr std::uint16_t controller_mask = interrupt_controller::mask_port;
constexpr std::uint8_t first_irq_vector = 0x08;
// The machine's own handler of hardware interrupts, and where the program's routines lie.
constexpr far_pointer machine_handler{0xFF53, 0xF000};
constexpr std::uint16_t program_segment = 0x1000;

std::string hex(unsigned value, int digits) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

std::string address_text(far_pointer address) {
  return hex(address.segment, 4) + ":" + hex(address.offset, 4);
}

}  // namespace

simulated_machine::simulated_machine() { vectors_.fill(machine_handler); }

uart_8250& simulated_machine::attach_uart(std::uint16_t base, int irq) {
  // The chip lives on the heap, so the returned reference stays valid when cards_ grows.
  cards_.push_back({base, irq, std::make_unique<uart_8250>()});
  return *cards_.back().chip;
}

simulated_machine::serial_card* simulated_machine::card_at(std::uint16_t port) {
  for (auto& card : cards_) {
    if (port >= card.base && port < card.base + 8) return &card;
  }
  return nullptr;
}

const uart_8250* simulated_machine::uart(std::uint16_t base) const {
  for (const auto& card : cards_) {
    if (card.base == base) return card.chip.get();
  }
  return nullptr;
}

std::uint8_t simulated_machine::read_port(std::uint16_t port) {
  std::uint8_t value = 0xFF;  // nothing answers: the bus floats high
  if (port == controller_command) {
    value = read_in_service_ ? in_service_ : requests_;
  } else if (port == controller_mask) {
    value = mask_;
  } else if (serial_card* card = card_at(port)) {
    value = card->chip->read(static_cast<std::uint16_t>(port - card->base));
  }
  // The value is already fixed, so a routine run by deliver() cannot change what this read
  // returns. Requests are updated because reading a chip register may move its interrupt output.
  note("in " + hex(port, 3) + " -> " + hex(value, 2));
  update_requests();
  deliver();
  return value;
}

void simulated_machine::write_port(std::uint16_t port, std::uint8_t value) {
  note("out " + hex(port, 3) + " " + hex(value, 2));
  if (port == controller_command) {
    write_controller_command(value);
  } else if (port == controller_mask) {
    mask_ = value;
  } else if (serial_card* card = card_at(port)) {
    card->chip->write(static_cast<std::uint16_t>(port - card->base), value);
  }
  update_requests();
  deliver();
}

// OCW2 ends an interrupt, OCW3 chooses the register that port 20h reads; initialisation
// commands are not modelled.
void simulated_machine::write_controller_command(std::uint8_t value) {
  // 0x0B selects the in-service register and 0x0A the requests; without bit 0x02 the selection
  // stays as it was.
  if ((value & 0x18) == 0x08) {
    if (value & 0x02) read_in_service_ = (value & 0x01) != 0;
    return;
  }
  if ((value & 0x18) != 0 || (value & 0x20) == 0) return;
  // 0x64 ends level 4 by number. Plain 0x20 falls through to the loop, which ends the lowest level
  // in service, the one of highest priority.
  if (value & 0x40) {
    in_service_ &= static_cast<std::uint8_t>(~(1u << (value & 0x07)));
    return;
  }
  for (int level = 0; level < 8; ++level) {
    if (in_service_ & (1u << level)) {
      in_service_ &= static_cast<std::uint8_t>(~(1u << level));
      return;
    }
  }
}

void simulated_machine::write_vector(std::uint8_t number, far_pointer address) {
  note("vector " + hex(number, 2) + " " + address_text(address));
  vectors_[number] = address;
}

void simulated_machine::disable_interrupts() {
  note("cli");
  interrupt_flag_ = false;
}

void simulated_machine::enable_interrupts() {
  note("sti");
  interrupt_flag_ = true;
  // Requests latched while the flag was off are taken now, before this call returns.
  deliver();
}

far_pointer simulated_machine::routine_address(std::function<void()> routine) {
  routines_.push_back(std::move(routine));
  // Each call takes a new slot 0x10 apart, even for the same routine: 1000:0200, then 1000:0210.
  // take_interrupt turns the offset back into the index, so both must change together.
  return {static_cast<std::uint16_t>(0x0200 + 0x10 * (routines_.size() - 1)), program_segment};
}

void simulated_machine::send(std::uint16_t base, std::string_view bytes) {
  for (const char byte : bytes) arrive(base, static_cast<std::uint8_t>(byte));
}

void simulated_machine::move_mouse(std::uint16_t base, std::uint64_t from, std::uint64_t every) {
  // A step of 0 would keep the loop in pause() from ending, so it becomes 1.
  mice_.push_back({base, from, every == 0 ? 1 : every});
}

void simulated_machine::pause() {
  ++now_;
  for (auto& mouse : mice_) {
    // From tick 3 with step 2, bytes arrive at ticks 3, 5 and 7; ticks already past are made up
    // for in one call.
    for (; mouse.next <= now_; mouse.next += mouse.every) arrive(mouse.base, 0x40);
  }
}

void simulated_machine::arrive(std::uint16_t base, std::uint8_t byte) {
  serial_card* card = card_at(base);
  // card_at accepts all eight ports of a card, but a line is named by its base alone; other ports
  // are ignored.
  if (!card || card->base != base) return;
  note("line " + hex(base, 3) + " " + hex(byte, 2));
  card->chip->receive(byte);
  update_requests();
  deliver();
}

void simulated_machine::update_requests() {
  std::uint8_t levels = 0;
  for (const auto& card : cards_) {
    if (card.chip->interrupt_output()) levels |= static_cast<std::uint8_t>(1u << card.irq);
  }
  // Only a rising edge makes a request. A line that stays high makes no second one until it has
  // fallen, and cards sharing a line count as one level.
  requests_ |= static_cast<std::uint8_t>(levels & ~line_levels_);
  requests_ &= levels;
  line_levels_ = levels;
}

// The lowest line number has the highest priority; a line in service holds back itself and
// every line below it in priority.
int simulated_machine::next_request() const {
  for (int level = 0; level < 8; ++level) {
    const unsigned bit = 1u << level;
    if (in_service_ & bit) return -1;
    // A masked request stays latched and does not hold back lower priorities. With level 3 in
    // service, level 1 can still be returned, but level 4 cannot.
    if ((requests_ & bit) && !(mask_ & bit)) return level;
  }
  return -1;
}

void simulated_machine::deliver() {
  // The state is read afresh each round, since a routine may end its interrupt, change the mask or
  // cause new requests. A routine that sends no end of interrupt leaves its level blocked.
  for (int irq = next_request(); interrupt_flag_ && irq >= 0; irq = next_request()) {
    take_interrupt(irq);
  }
}

void simulated_machine::take_interrupt(int irq) {
  const auto bit = static_cast<std::uint8_t>(1u << irq);
  const auto number = static_cast<std::uint8_t>(first_irq_vector + irq);
  requests_ &= static_cast<std::uint8_t>(~bit);
  in_service_ |= bit;
  // Routines start with interrupts off, so an end of interrupt sent inside one does not nest
  // another unless the routine enables them.
  interrupt_flag_ = false;
  note("interrupt " + hex(number, 2));
  const far_pointer target = vectors_[number];
  // Only addresses handed out by routine_address count: offset 0x0220 is routine 2, while 0x0225
  // or a slot not yet given out goes to the machine's handler.
  const bool ours = target.segment == program_segment && target.offset >= 0x0200 &&
                    (target.offset - 0x0200) % 0x10 == 0 &&
                    static_cast<std::size_t>((target.offset - 0x0200) / 0x10) < routines_.size();
  if (ours) {
    routines_[(target.offset - 0x0200) / 0x10]();
  } else {
    // Masking the line keeps a stray source from interrupting again until the program unmasks it.
    mask_ |= bit;
    in_service_ &= static_cast<std::uint8_t>(~bit);
  }
  // deliver() comes here only with the flag on, so this restores the state before the interrupt,
  // as IRET does.
  interrupt_flag_ = true;
  update_requests();
}

}  // namespace install

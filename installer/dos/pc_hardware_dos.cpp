/*
 * Reaches ports, vectors and the interrupt flag, remembering what it changes. Writes to the
 * interrupt mask and to vectors note the earlier value, and restore() sends the noted values
 * through the same write functions, which clears the notes. The destructor and the registered
 * cleanup both end there.
 */
#include "installer/dos/pc_hardware_dos.h"

#include "dos/dos_services.h"
#include "dos/interrupt_routines.h"
#include "installer/interrupt_controller.h"

namespace install {

using interrupt_controller::mask_port;

dos_pc_hardware::dos_pc_hardware() { dos::set_cleanup(&dos_pc_hardware::restore, this); }

dos_pc_hardware::~dos_pc_hardware() {
  // Unregistered first, so the cleanup cannot be called later with a pointer to a destroyed
  // object.
  dos::set_cleanup(nullptr, nullptr);
  restore();
}

std::uint8_t dos_pc_hardware::read_port(std::uint16_t port) {
  std::uint8_t value = 0;
  asm volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
  return value;
}

// A write that puts the mask back as it was ends the keeping of it.
void dos_pc_hardware::write_port(std::uint16_t port, std::uint8_t value) {
  if (port == mask_port) {
    if (!saved_mask_) {
      // Read before the OUT below: with B8h in the mask, writing A8h keeps B8h, and a later write
      // of B8h drops it.
      saved_mask_ = read_port(mask_port);
    } else if (*saved_mask_ == value) {
      saved_mask_.reset();
    }
  }
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

far_pointer dos_pc_hardware::read_vector(std::uint8_t number) {
  const dos::far_address address = dos::interrupt_vector(number);
  return {address.offset, address.segment};
}

// The same for a vector: the first write keeps the original, a write of the original ends it.
void dos_pc_hardware::write_vector(std::uint8_t number, far_pointer address) {
  std::optional<saved_vector>* free_place = nullptr;
  bool kept = false;
  for (auto& saved : saved_vectors_) {
    if (saved && saved->number == number) {
      kept = true;
      if (saved->original == address) saved.reset();
    } else if (!saved && !free_place) {
      free_place = &saved;
    }
  }
  // kept stays true when the loop has just dropped the entry, so writing the original back is not
  // noted as a new change.
  if (!kept && free_place) *free_place = saved_vector{number, read_vector(number)};
  dos::set_interrupt_vector(number, {address.offset, address.segment});
}

void dos_pc_hardware::disable_interrupts() { asm volatile("cli" ::: "memory"); }

void dos_pc_hardware::enable_interrupts() { asm volatile("sti" ::: "memory"); }

far_pointer dos_pc_hardware::routine_address(std::function<void()> routine) {
  routine_ = std::move(routine);
  const dos::far_address entry =
      dos::set_interrupt_routine(dos::interrupt_entry::second, &dos_pc_hardware::run_routine, this);
  return {entry.offset, entry.segment};
}

void dos_pc_hardware::run_routine(void* self) {
  auto* machine = static_cast<dos_pc_hardware*>(self);
  if (machine->routine_) machine->routine_();
}

void dos_pc_hardware::restore(void* self) { static_cast<dos_pc_hardware*>(self)->restore(); }

void dos_pc_hardware::restore() {
  disable_interrupts();
  if (saved_mask_) write_port(mask_port, *saved_mask_);
  for (auto& saved : saved_vectors_) {
    // Both arguments go by value, so write_vector can clear this very entry while the loop stands
    // on it.
    if (saved) write_vector(saved->number, saved->original);
  }
  enable_interrupts();
}

}  // namespace install

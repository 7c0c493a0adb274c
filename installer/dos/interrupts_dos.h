#pragma once

#include "installer/interrupts.h"

namespace install {

// Ctrl-Break (and Ctrl-C at a DOS console function) through interrupt 23h, which DOS calls and
// which DOS puts back when the program ends. Unless held, a break ends the program at once with
// errorlevel 1, after the cleanup of the DOS services has put back what the program changed
// (a hooked serial port's vector and interrupt mask).
class dos_control_break : public virtual interrupts {
 public:
  dos_control_break();
  dos_control_break(const dos_control_break&) = delete;
  dos_control_break& operator=(const dos_control_break&) = delete;

  void hold_interrupts() override { holding_ = true; }
  void release_interrupts() override;
  bool interrupted() override { return held_; }

 private:
  static void on_break(void* self);

  // Changed by the interrupt routine; read by the program between its steps.
  volatile bool holding_ = false;
  volatile bool held_ = false;
};

}  // namespace install

#pragma once

namespace install {

// Ctrl-Break, or a host's termination signals.
class interrupts {
 public:
  virtual ~interrupts() = default;

  // From hold_interrupts() on, an interrupt no longer ends the program: it is held, and
  // interrupted() tells of it, so that the run can put the destination back before it ends.
  // release_interrupts() ends the holding, and the program too when an interrupt was held
  // meanwhile.
  virtual void hold_interrupts() = 0;
  virtual void release_interrupts() = 0;
  virtual bool interrupted() = 0;
};

}  // namespace install

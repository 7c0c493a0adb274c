/*
 * Joins the console and the disks under one settings object and passes the holding of interrupts
 * to the signal guard; without a guard, holding does nothing and no interrupt is ever reported.
 */
#include "installer/posix/platform_posix.h"

#include <new>

namespace install {

posix_platform::posix_platform(const posix_settings& settings)
    : posix_console(settings.input, settings.output, settings.terminals),
      posix_disks(settings.default_folder, settings.drives, settings.images),
      signals_(settings.signals) {}

void posix_platform::hold_interrupts() {
  if (signals_) signals_->hold();
}

void posix_platform::release_interrupts() {
  if (signals_) signals_->release();
}

bool posix_platform::interrupted() { return signals_ && signals_->signal_held(); }

std::optional<std::vector<char>> posix_platform::allocate(std::size_t bytes) {
  // A heap that runs out gives an empty optional instead of an exception.
  try {
    return std::vector<char>(bytes);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace install

#pragma once

#include "installer/dos_memory.h"

namespace install {

// Buffers from the program's heap in its data segment; a buffer that does not fit there is
// refused before it is asked for, since a failed allocation would end the program.
class dos_heap_memory : public virtual dos_memory {
 public:
  std::optional<std::vector<char>> allocate(std::size_t bytes) override;
};

}  // namespace install

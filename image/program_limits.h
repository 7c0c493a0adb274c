#pragma once

#include <cstdint>

#include "image/loader.h"

namespace kvr {

// How large a menu program DOS can run. DOS loads a .COM program into one
// 64 KiB segment: the program segment prefix, then the file, and the stack
// growing down from the top of the segment (SP = FFFEh, a zero word above
// it). The loader does not move the stack, so everything below must fit
// between the end of the program and the top of the segment, or the stack
// overwrites the image's tail (its comment block) before it is copied.
namespace program_limits {

inline constexpr std::uint32_t segment_size = 0x10000;
inline constexpr std::uint32_t prefix_size = 0x100;
// The zero word DOS puts at FFFEh as the program's return address.
inline constexpr std::uint32_t return_word = 2;
// The loader's own deepest use: install_image, check_space and print_decimal
// holding the ten digits of a 32-bit figure, then print_dollar_text.
inline constexpr std::uint32_t loader_stack_depth = 56;
// An interrupt 21h call: its return frame, and the registers DOS saves on the
// caller's stack before it switches to a stack of its own.
inline constexpr std::uint32_t dos_call_stack_use = 6 + 18;
// Hardware interrupt handlers (timer, keyboard, disk, the serial ports) and
// the resident driver's interrupt 33h handler run on the program's stack;
// they may nest.
inline constexpr std::uint32_t interrupt_reserve = 256;

// The largest menu program file, loader and image, that DOS runs safely.
// Under DOSBox, whose DOS saves nothing on the caller's stack, a program of
// 65228 bytes still runs and one of 65229 prints a damaged comment block:
// without the reserve there is no room left for a single hardware interrupt.
// The copy of total_size bytes from 0670h reads the save area from whatever
// lies behind the image (stack, or the segment's start once past its end);
// the driver writes the save area before it reads it, so that does no harm.
inline constexpr std::uint32_t max_program_size = segment_size - prefix_size - return_word -
                                                  loader_stack_depth - dos_call_stack_use -
                                                  interrupt_reserve;
inline constexpr std::uint32_t max_image_length = max_program_size - loader_length;

}  // namespace program_limits

}  // namespace kvr

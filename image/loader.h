#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "image/image_format.h"

namespace kvr {

// Every menu program begins with these bytes; DOS loads them at offset 0x100,
// so the menu image behind them lies at 0x670, where the loader's code looks
// for it.
inline constexpr std::size_t loader_length = image_format::loader_length;

// The loader assembled from image/loader.asm when kvr was built.
std::span<const std::uint8_t, loader_length> loader_bytes();

}  // namespace kvr

/*
 * Builds a file's length and checksum block by block, the same however the bytes are divided, and
 * writes 32-bit values as hexadecimal text.
 */
#include "installer/content_mark.h"

namespace install {

namespace {

template <typename Byte>
void add_bytes(content_mark& mark, std::span<const Byte> bytes) {
  mark.size += static_cast<std::uint32_t>(bytes.size());
  for (const Byte byte : bytes) {
    // Without the cast a negative char would sign-extend and flip the upper bits too.
    mark.checksum = (mark.checksum ^ static_cast<std::uint8_t>(byte)) * 16777619u;
  }
}

}  // namespace

void content_mark::add(std::span<const char> bytes) { add_bytes(*this, bytes); }
void content_mark::add(std::span<const std::uint8_t> bytes) { add_bytes(*this, bytes); }

std::string hex_of(std::uint32_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text(8, '0');
  // Filled from the right: 31 gives 0000001F.
  for (int i = 7; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 15];
  return text;
}

}  // namespace install

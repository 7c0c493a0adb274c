/*
 * Hashes keystroke sequences for look-up and copies quoted texts into the arena as a length byte
 * followed by the characters.
 */
#include "language/definitions.h"

#include <cstring>

#include "language/characters.h"

namespace kvr {

std::uint32_t hash_of_keys(std::span<const std::uint16_t> keys) {
  key_hash hash;
  hash.add(static_cast<std::uint8_t>(keys.size()));
  for (const std::uint16_t code : keys) {
    // Low byte first: 0x1E01 adds 01h, then 1Eh.
    hash.add(static_cast<std::uint8_t>(code));
    hash.add(static_cast<std::uint8_t>(code >> 8));
  }
  return hash.value();
}

stored_text store_text(arena& memory, std::string_view text) {
  if (text.size() > max_text_length) text = text.substr(0, max_text_length);
  // The extra byte is the length, so even an empty text gets a block and differs from no text.
  auto* bytes = static_cast<char*>(memory.allocate(text.size() + 1, 1));
  if (!bytes) return {};
  bytes[0] = static_cast<char>(text.size());
  if (!text.empty()) std::memcpy(bytes + 1, text.data(), text.size());
  return stored_text::at(bytes);
}

definition_state::definition_state(arena& memory) : memory(memory) {}

}  // namespace kvr

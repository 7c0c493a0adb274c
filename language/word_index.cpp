/*
 * Searches a hash table of entry numbers for a word, ignoring letter case.
 */
#include "language/word_index.h"

namespace kvr {

int find_in_word_slots(std::string_view text, const std::uint8_t* slots, unsigned slot_bits,
                       std::string_view (*word_of)(std::size_t)) {
  const std::size_t mask = (std::size_t{1} << slot_bits) - 1;
  for (std::size_t slot = index_hash(text) >> (32 - slot_bits);; slot = (slot + 1) & mask) {
    const std::uint8_t entry = slots[slot];
    // A missing word ends the search here, as an index always keeps some slots empty.
    if (entry == 0) return word_not_found;
    if (same_word(text, word_of(entry - 1u))) return entry - 1;
  }
}

}  // namespace kvr

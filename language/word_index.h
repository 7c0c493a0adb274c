#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "language/characters.h"

namespace kvr {

// The hash of a word, letters folded to lower case, built a character at a
// time so that a reader can look up every prefix of what it reads.
class word_hash {
 public:
  constexpr void add(unsigned char c) { add_folded(fold(c)); }
  constexpr void add_folded(unsigned char folded) { value_ = (value_ ^ folded) * 0x01000193u; }
  constexpr std::uint32_t value() const { return value_; }

 private:
  std::uint32_t value_ = 0x811C9DC5u;
};

constexpr std::uint32_t hash_of_word(std::string_view word) {
  word_hash hash;
  for (const char c : word) hash.add(static_cast<unsigned char>(c));
  return hash.value();
}

// Where a word lands in a word_index: worked out from its length and its first
// and last characters (letters folded), which tell apart the words of every
// table of the language, so that finding a word needs no pass over it but the
// one comparison.
constexpr std::uint32_t index_hash(std::string_view word) {
  if (word.empty()) return 0;
  const std::uint32_t first = fold(static_cast<unsigned char>(word.front()));
  const std::uint32_t last = fold(static_cast<unsigned char>(word.back()));
  return ((first << 16) ^ (last << 8) ^ static_cast<std::uint32_t>(word.size())) * 0x9E3779B1u;
}

// Letters compared without regard to case; `word` as read, `entry` in lower case.
constexpr bool same_word(std::string_view word, std::string_view entry) {
  if (word.size() != entry.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (fold(static_cast<unsigned char>(word[i])) != static_cast<unsigned char>(entry[i])) {
      return false;
    }
  }
  return true;
}

// Never defined: reaching it stops the compile-time making of an index.
void table_words_are_written_in_lower_case();

// What a look-up that finds no word returns.
inline constexpr int word_not_found = -1;

// A 16-bit build counts its bytes: there every word_index shares one copy of
// the search, out of line; elsewhere each has its own, inline, and faster.
inline constexpr bool shared_word_search = sizeof(void*) < 8;

// The search of a word_index, out of line: the slots hold entry numbers from
// 1, 0 for none, and `word_of` gives an entry's word.
int find_in_word_slots(std::string_view text, const std::uint8_t* slots, unsigned slot_bits,
                       std::string_view (*word_of)(std::size_t));

// log2 of the slots of an index of `words` words: at most two thirds full.
constexpr unsigned index_slot_bits(std::size_t words) {
  unsigned bits = 3;
  while ((std::size_t{1} << bits) < words + words / 2) ++bits;
  return bits;
}

// Finds a word among the words of a constant table, made at compile time:
// one hash and, nearly always, one comparison instead of trying each word in turn. `word`
// names the member that holds an entry's word, written in lower case; the
// result is the entry's index in the table.
template <const auto& table, auto word>
class word_index {
  static constexpr std::size_t words = std::size(table);
  static_assert(words < 255);

 public:
  static constexpr unsigned slot_bits = index_slot_bits(words);
  static constexpr std::size_t slot_count = std::size_t{1} << slot_bits;
  static constexpr int not_found = word_not_found;

  consteval word_index() {
    for (std::size_t i = 0; i < words; ++i) {
      const std::string_view entry = table[i].*word;
      for (const char c : entry) {
        if (fold(static_cast<unsigned char>(c)) != static_cast<unsigned char>(c)) {
          table_words_are_written_in_lower_case();
        }
      }
      if (entry.size() > longest_) longest_ = entry.size();
      std::size_t slot = slot_of(entry);
      while (slots_[slot] != 0) slot = (slot + 1) & (slot_count - 1);
      slots_[slot] = static_cast<std::uint8_t>(i + 1);
    }
  }

  // The index of `text` (letters in any case).
  int find(std::string_view text) const {
    if (text.empty() || text.size() > longest_) return not_found;
    if constexpr (shared_word_search) {
      return find_in_word_slots(text, slots_.data(), slot_bits, &word_of);
    } else {
      for (std::size_t slot = slot_of(text);; slot = (slot + 1) & (slot_count - 1)) {
        const std::uint8_t entry = slots_[slot];
        if (entry == 0) return not_found;
        if (same_word(text, word_of(entry - 1u))) return entry - 1;
      }
    }
  }
  constexpr std::size_t longest() const { return longest_; }

 private:
  static std::string_view word_of(std::size_t entry) { return table[entry].*word; }
  static constexpr std::size_t slot_of(std::string_view text) {
    return index_hash(text) >> (32 - slot_bits);
  }

  std::array<std::uint8_t, slot_count> slots_{};
  std::size_t longest_ = 0;
};

}  // namespace kvr

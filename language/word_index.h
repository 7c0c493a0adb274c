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

constexpr std::size_t index_slots(std::size_t words) {
  std::size_t slots = 8;
  while (slots < words + words / 2) slots *= 2;
  return slots;
}

// Finds a word among the words of a constant table, made at compile time:
// one hash and a probe or two instead of trying each word in turn. `word`
// names the member that holds an entry's word, written in lower case; the
// result is the entry's index in the table.
template <const auto& table, auto word>
class word_index {
  static constexpr std::size_t words = std::size(table);
  static_assert(words < 255);

 public:
  static constexpr std::size_t slot_count = index_slots(words);
  static constexpr int not_found = -1;

  consteval word_index() {
    for (std::size_t i = 0; i < words; ++i) {
      const std::string_view entry = table[i].*word;
      for (const char c : entry) {
        if (fold(static_cast<unsigned char>(c)) != static_cast<unsigned char>(c)) {
          table_words_are_written_in_lower_case();
        }
      }
      if (entry.size() > longest_) longest_ = entry.size();
      std::size_t slot = hash_of_word(entry) & (slot_count - 1);
      while (slots_[slot] != 0) slot = (slot + 1) & (slot_count - 1);
      slots_[slot] = static_cast<std::uint8_t>(i + 1);
    }
  }

  // The index of `text` (letters in any case), whose hash is `hash`.
  constexpr int find(std::string_view text, std::uint32_t hash) const {
    if (text.size() > longest_) return not_found;
    for (std::size_t slot = hash & (slot_count - 1);; slot = (slot + 1) & (slot_count - 1)) {
      const std::uint8_t entry = slots_[slot];
      if (entry == 0) return not_found;
      if (same_word(text, table[entry - 1].*word)) return entry - 1;
    }
  }
  constexpr int find(std::string_view text) const { return find(text, hash_of_word(text)); }
  constexpr std::size_t longest() const { return longest_; }

 private:
  std::array<std::uint8_t, slot_count> slots_{};
  std::size_t longest_ = 0;
};

}  // namespace kvr

#pragma once

// Test support: random menu sources that compile without an error, made from
// the language's own keyword and key tables. Each source mixes what a reader
// of menu programs must bring back: labels of every kind, referred to before
// and after their definitions or not at all; menus that open menus; keystroke
// sequences shared between cursors, buttons and items and spelt differently
// at each use (quoted with either quote, plain, by key name, "&d", "&h");
// cursor clauses given twice; options set anywhere; comments of both kinds;
// and statements laid out freely across lines.

#include <cstdint>
#include <random>
#include <string>

namespace test_support {

class source_generator {
 public:
  // The same seed gives the same sources. `most_definitions` bounds the
  // cursor, button and menu statements of one source.
  explicit source_generator(std::uint64_t seed, int most_definitions = 14)
      : random_(seed), most_definitions_(most_definitions) {}

  std::string next();

 private:
  std::mt19937_64 random_;
  int most_definitions_;
};

}  // namespace test_support

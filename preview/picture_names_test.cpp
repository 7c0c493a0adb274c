#include "preview/picture_names.h"

#include <gtest/gtest.h>

namespace kvr {
namespace {

TEST(picture_stem, number_padded_for_the_whole_program_then_the_label) {
  struct stem_case {
    std::size_t index, count;
    std::optional<std::string> label;
    const char* stem;
  };
  const stem_case cases[] = {
      {0, 9, "main", "01-main"},
      {1, 9, std::nullopt, "02"},
      {8, 9, "fkeys", "09-fkeys"},
      {9, 10, "last", "10-last"},  // two digits up to 99 menus: ten sort after nine
      {0, 1, "only", "01-only"},
      {0, 150, "a", "001-a"},  // as many digits as the largest number needs
      {149, 150, "a", "150-a"},
      {2, 1000, std::nullopt, "0003"},
      {0, 9, "Mixed_Case_9", "01-Mixed_Case_9"},
      // Bytes that a file name should not hold become "_": a path, a dot
      // that could make a hidden or relative name, a blank, control and
      // high bytes.
      {0, 9, "../x", "01-___x"},
      {0, 9, "a b\t\n", "01-a_b__"},
      {0, 9, "\xC1\xE9z", "01-__z"},
      {0, 9, "", "01"},
  };
  for (const stem_case& c : cases) {
    EXPECT_EQ(picture_stem(c.index, c.count, c.label), c.stem)
        << c.index << " of " << c.count << ", label " << c.label.value_or("(none)");
  }
}

}  // namespace
}  // namespace kvr

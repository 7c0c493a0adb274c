#pragma once

// Test support: names for the cases of a parameterised suite whose parameter
// prints readably but is no name itself.

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace test_support {

// The case's number, then the letters and digits of the printed parameter,
// every other run of characters as one "_": set_the_state/2_LOTUS_M.
struct printed_param_name {
  template <typename Param>
  std::string operator()(const testing::TestParamInfo<Param>& info) const {
    std::string name = std::to_string(info.index);
    bool gap = true;
    for (const char c : testing::PrintToString(info.param)) {
      if (!std::isalnum(static_cast<unsigned char>(c))) {
        gap = true;
        continue;
      }
      if (gap) name += '_';
      name += c;
      gap = false;
    }
    return name;
  }
};

}  // namespace test_support

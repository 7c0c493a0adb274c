#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compilation.h"

namespace kvr {

// What a compilation of a source held in memory gave.
struct compiled_source {
  bool generated = false;
  bool out_of_memory = false;
  std::vector<std::uint8_t> program;  // the loader and the image, when generated
  std::string output;                 // the listing and the reports
  std::string summary;                // what print_summary prints after them
  std::uint32_t generated_size = 0;
  std::int64_t errors = 0;
  std::int64_t warnings = 0;
};

compiled_source compile_in_memory(std::string_view source, compile_options options = {});

}  // namespace kvr

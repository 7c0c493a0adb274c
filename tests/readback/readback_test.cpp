// Every source of the project that compiles (the examples, the golden
// sources, the fuzzer's seeds) must come back from its menu program as a
// source that compiles to the identical image; and the dump of small.kvr's
// program must equal small.dump. KVR_UPDATE_GOLDEN=1 rewrites small.dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/compile_in_memory.h"
#include "image/image_dump.h"
#include "image/image_reader.h"
#include "tests/support/files.h"
#include "tests/support/round_trip.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;

const fs::path root = KVR_SOURCE_DIR;

std::vector<std::uint8_t> compile_file(const fs::path& source) {
  return compile_in_memory(test_support::read_file(source)).program;
}

std::vector<fs::path> sources() {
  std::vector<fs::path> found;
  for (const char* folder : {"examples", "tests/golden", "tests/fuzz/seeds", "tests/readback"}) {
    for (const std::string& name : test_support::file_names(root / folder)) {
      std::string extension = fs::path(name).extension().string();
      std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
      if (extension == ".kvr") found.push_back(root / folder / name);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(read_back, every_source_that_compiles_round_trips) {
  std::size_t compiled = 0;
  for (const fs::path& source : sources()) {
    const std::vector<std::uint8_t> program = compile_file(source);
    if (program.empty()) continue;
    ++compiled;
    const round_trip_result trip = round_trip(program);
    EXPECT_EQ(trip.result, round_trip_result::same) << source << ": " << trip.detail << "\n"
                                                    << trip.source;
  }
  // The examples alone are fourteen menu programs.
  EXPECT_GE(compiled, 14u);
}

TEST(read_back, dump_of_a_small_program) {
  const auto program = compile_file(root / "tests/readback/small.kvr");
  const auto read = read_menu_program(program);
  ASSERT_TRUE(read.image) << read.error->message;
  const std::string dump = dump_image(*read.image, {.unicode = true});
  const fs::path expected = root / "tests/readback/small.dump";
  if (std::getenv("KVR_UPDATE_GOLDEN")) test_support::write_file(expected, dump);
  EXPECT_EQ(dump, test_support::read_file(expected));
}

}  // namespace
}  // namespace kvr

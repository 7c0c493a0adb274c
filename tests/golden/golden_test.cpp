// Whole-run outputs: each NAME.kvr here is compiled in-process (with the
// listing when NAME contains ".listing", with one-line reports as editors read
// them when it contains ".gnu") and what the compiler prints, the summary
// included, must equal NAME.out byte for byte.
// KVR_UPDATE_GOLDEN=1 rewrites the .out files, to be reviewed by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "compiler/compile_in_memory.h"
#include "tests/support/files.h"

namespace kvr {
namespace {

namespace fs = std::filesystem;

std::string compile_output(const fs::path& source_path) {
  const std::string name = source_path.filename().string();
  compile_options options;
  options.source_name = name;
  options.listing_enabled = name.find(".listing") != std::string::npos;
  if (name.find(".gnu") != std::string::npos) options.diagnostics = diagnostic_format::gnu;
  const compiled_source run = compile_in_memory(test_support::read_file(source_path), options);
  return run.output + run.summary;
}

class golden : public testing::TestWithParam<fs::path> {};

TEST_P(golden, output_matches) {
  const fs::path source = GetParam();
  fs::path expected = source;
  expected.replace_extension(".out");
  const std::string output = compile_output(source);
  if (std::getenv("KVR_UPDATE_GOLDEN")) test_support::write_file(expected, output);
  EXPECT_EQ(output, test_support::read_file(expected)) << source;
}

std::vector<fs::path> golden_sources() {
  std::vector<fs::path> sources;
  for (const std::string& name : test_support::file_names(KVR_GOLDEN_DIR)) {
    if (fs::path(name).extension() == ".kvr") sources.push_back(fs::path(KVR_GOLDEN_DIR) / name);
  }
  return sources;
}

INSTANTIATE_TEST_SUITE_P(, golden, testing::ValuesIn(golden_sources()), [](const auto& info) {
  std::string name = info.param.stem().string();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

}  // namespace
}  // namespace kvr

// Random valid sources from the generator, each compiled, read back,
// decompiled and compiled again: every program that kvr writes must come back
// as a source that gives the same bytes. KVR_GENERATED_SOURCES sets how many
// (a few thousand by default), KVR_GENERATOR_SEED the seed of the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/round_trip.h"
#include "tests/support/source_generator.h"
#include "tests/support/test_compilation.h"

namespace kvr {
namespace {

std::uint64_t setting(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoull(value, nullptr, 10) : fallback;
}

TEST(generated_sources, compile_and_come_back_from_their_programs) {
  const std::uint64_t count = setting("KVR_GENERATED_SOURCES", 3000);
  const std::uint64_t seed = setting("KVR_GENERATOR_SEED", 19);
  test_support::source_generator generator(seed);
  int failures = 0;
  for (std::uint64_t i = 0; i < count && failures < 5; ++i) {
    const std::string source = generator.next();
    const test_compilation run(source);
    if (!run.generated()) {
      ++failures;
      ADD_FAILURE() << "source " << i << " of seed " << seed << " does not compile:\n"
                    << source << "\n--- compiler output ---\n"
                    << run.output();
      continue;
    }
    const round_trip_result trip = round_trip(run.program());
    if (trip.result != round_trip_result::same) {
      ++failures;
      ADD_FAILURE() << "source " << i << " of seed " << seed
                    << " does not come back: " << trip.detail << "\n--- source ---\n"
                    << source << "\n--- decompiled ---\n"
                    << trip.source;
    }
  }
}

}  // namespace
}  // namespace kvr

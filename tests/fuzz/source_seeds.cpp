// Seeds the compiler's fuzzer with generated sources that compile: valid
// programs of every shape, whose mutations reach the writer and the round
// trip through the decompiler far more often than mutations of short texts.
//
// Usage: source_seeds OUTPUT_FOLDER COUNT [LONGEST]
// Writes COUNT sources of at most LONGEST bytes (default 4096, the fuzzer's
// -max_len) as generated-N.kvr, always the same ones.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "tests/support/files.h"
#include "tests/support/source_generator.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "Usage: source_seeds OUTPUT_FOLDER COUNT [LONGEST]\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  const std::size_t longest = argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 4096;
  // Few definitions keep most sources within the fuzzer's length.
  test_support::source_generator generator(19, 6);
  long written = 0;
  for (long tries = 0; written < count && tries < 100 * count; ++tries) {
    const std::string source = generator.next();
    if (source.size() > longest) continue;
    test_support::write_file(folder / ("generated-" + std::to_string(written++) + ".kvr"), source);
  }
  return written == count ? 0 : 1;
}

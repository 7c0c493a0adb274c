// Writes COUNT random valid menu sources, GEN0000.KVR and on, into FOLDER, for
// the comparison of the browser module with kvr.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/source_generator.h"

int main(int argc, char** argv) {
  int count = 0;
  if (argc != 4 ||
      std::from_chars(argv[2], argv[2] + std::char_traits<char>::length(argv[2]), count).ec !=
          std::errc()) {
    std::fprintf(stderr, "usage: write_generated_sources FOLDER COUNT SEED\n");
    return 2;
  }
  test_support::source_generator generator(std::stoull(argv[3]));
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/GEN%04d.KVR", i);
    std::ofstream out(std::string(argv[1]) + name, std::ios::binary);
    out << generator.next();
    if (!out.flush()) {
      std::fprintf(stderr, "write_generated_sources: cannot write %s%s\n", argv[1], name);
      return 1;
    }
  }
  return 0;
}

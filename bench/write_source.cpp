// Writes one of the benchmark's sources to a file, for the timed runs of
// bench/run.sh: `kvr_bench_source SHAPE COUNT FILE`.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "bench/pathological_sources.h"

namespace {

struct shape {
  std::string_view name;
  std::string (*make)(std::size_t);
};

// The functions share one signature so that a plain pointer can hold them; small_program takes no
// size, so its lambda drops the COUNT, which must still be given.
constexpr shape shapes[] = {
    {"definitions_bytes", kvr::bench::many_definitions},
    {"comment_bytes", kvr::bench::comment_lines},
    {"labels", kvr::bench::many_labels},
    {"sequences", kvr::bench::many_sequences},
    {"menu_items", kvr::bench::many_menu_items},
    {"small", [](std::size_t) { return kvr::bench::small_program(); }},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: kvr_bench_source SHAPE COUNT FILE\n";
    return 2;
  }
  for (const shape& s : shapes) {
    if (s.name != argv[1]) continue;
    const std::string text = s.make(std::stoull(argv[2]));
    std::ofstream out(argv[3], std::ios::binary);
    out << text;
    // Flushing before the test brings out write errors still hidden in the buffer; a file that
    // could not be opened also ends in status 1.
    return out.flush() ? 0 : 1;
  }
  std::cerr << "kvr_bench_source: no shape " << argv[1] << "\n";
  return 2;
}

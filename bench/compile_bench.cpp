// Compiles pathological sources in memory and reports, for each shape and
// size: the time (fitted against the source size, which must come out
// linear), the throughput, and how much resident memory the compilation added
// at its peak. Every compilation runs on a thread with a small stack, so a
// source that made the compiler recurse without bound would crash here.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "bench/pathological_sources.h"
#include "bench/process_memory.h"
#include "compiler/compilation.h"

namespace kvr::bench {

namespace {

// No part of the compiler may need more stack than this, whatever the source.
constexpr std::size_t compile_stack_bytes = 256 * 1024;

// Counts what the compiler prints and keeps none of it.
class discarding_sink final : public text_sink {
 public:
  void write(std::string_view text) override { written_ += text.size(); }
  std::uint64_t bytes() const { return written_; }

 private:
  std::uint64_t written_ = 0;
};

// Counts the program's bytes and keeps none of them.
class discarding_output final : public program_output {
 public:
  void write(std::span<const std::uint8_t> piece) override { written_ += piece.size(); }

 private:
  std::uint64_t written_ = 0;
};

struct compile_job {
  std::string* source = nullptr;
  std::int64_t errors = 0;
  std::uint64_t output_bytes = 0;
};

void* compile_in_thread(void* argument) {
  auto& job = *static_cast<compile_job*>(argument);
  // The source is read in place, so that the benchmark's copy is the only one.
  memory_source source(*job.source);
  discarding_sink sink;
  discarding_output program;
  compilation run(source, sink, {});
  run.compile(program);
  job.errors = run.report().error_count();
  job.output_bytes = sink.bytes();
  return nullptr;
}

compile_job compile_on_small_stack(std::string& source) {
  compile_job job{&source};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, compile_stack_bytes);
  pthread_t thread;
  const int started = pthread_create(&thread, &attributes, compile_in_thread, &job);
  pthread_attr_destroy(&attributes);
  if (started != 0) throw std::runtime_error("cannot start the compiling thread");
  pthread_join(thread, nullptr);
  return job;
}

using source_maker = std::string (*)(std::size_t);

struct source_shape {
  std::string_view name;
  source_maker make;
  std::int64_t unit;  // what a size of 1 stands for
  std::vector<std::int64_t> sizes;
};

constexpr std::int64_t kilobyte = 1024;
constexpr std::int64_t megabyte = 1'000'000;

const source_shape source_shapes[] = {
    {"definitions_MB", many_definitions, megabyte, {1, 2, 5, 10, 20, 50}},
    {"comment_lines_MB", comment_lines, megabyte, {1, 5, 10, 50}},
    {"one_line_KiB", one_long_line, kilobyte, {128, 256, 512, 1024, 4096}},
    {"labels", many_labels, 1, {200, 2'000, 20'000, 50'000, 100'000, 200'000}},
    {"nested_skipped_group_depth",
     nested_skipped_group,
     1,
     {1'000, 10'000, 100'000, 1'000'000, 10'000'000}},
    {"unclosed_skipped_group_depth",
     unclosed_skipped_group,
     1,
     {1'000, 10'000, 100'000, 1'000'000, 10'000'000}},
    {"wide_menus", wide_menus, 1, {250, 500, 1'000, 2'000}},
};

const source_shape* find_shape(std::string_view name) {
  for (const source_shape& shape : source_shapes) {
    if (shape.name == name) return &shape;
  }
  return nullptr;
}

std::string make_source(const source_shape& shape, std::int64_t size) {
  return shape.make(static_cast<std::size_t>(size * shape.unit));
}

// In a process of its own: how far one compilation raises the resident size
// above what the process holds with the source made. Started afresh, nothing
// that other benchmarks left with the allocator can hide the growth.
int print_peak_growth(std::string_view name, std::int64_t size) {
  const source_shape* shape = find_shape(name);
  if (!shape) return 2;
  std::string source = make_source(*shape, size);
  // Writing 5 to clear_refs restarts the peak from the present resident size,
  // so that making the source does not count.
  std::ofstream("/proc/self/clear_refs") << "5";
  const std::uint64_t start = resident_bytes();
  compile_on_small_stack(source);
  const std::uint64_t peak = peak_resident_bytes();
  std::cout << (peak > start ? peak - start : 0) << "\n";
  return 0;
}

std::optional<std::uint64_t> measure_peak_growth(std::string_view name, std::int64_t size) {
  const std::string command = "'" + std::filesystem::read_symlink("/proc/self/exe").string() +
                              "' --peak-of " + std::string(name) + " " + std::to_string(size);
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  unsigned long long growth = 0;
  const bool read = std::fscanf(pipe, "%llu", &growth) == 1;
  if (::pclose(pipe) != 0 || !read) return std::nullopt;
  return growth;
}

void compile_source(benchmark::State& state, const source_shape* shape) {
  std::string source = make_source(*shape, state.range(0));
  compile_job job;
  for (auto _ : state) job = compile_on_small_stack(source);

  const auto size = static_cast<std::int64_t>(source.size());
  state.SetComplexityN(size);
  state.SetBytesProcessed(state.iterations() * size);
  state.counters["source_MB"] = static_cast<double>(size) / 1e6;
  state.counters["errors"] = static_cast<double>(job.errors);
  state.counters["output_MB"] = static_cast<double>(job.output_bytes) / 1e6;
  const auto growth = measure_peak_growth(shape->name, state.range(0));
  if (!growth) {
    state.SkipWithError("the compilation measured for memory did not end normally");
    return;
  }
  state.counters["peak_growth_MB"] = static_cast<double>(*growth) / 1e6;
  state.counters["growth_per_byte"] = static_cast<double>(*growth) / static_cast<double>(size);
}

void register_benchmarks() {
  for (const source_shape& shape : source_shapes) {
    auto* b = benchmark::RegisterBenchmark(std::string(shape.name).c_str(), compile_source, &shape);
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity(benchmark::oN);
    for (const std::int64_t size : shape.sizes) b->Arg(size);
  }
}

}  // namespace

}  // namespace kvr::bench

// `kvr_bench --peak-of SHAPE SIZE` is the memory measurement's own process.
int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--peak-of") {
    return kvr::bench::print_peak_growth(argv[2], std::stoll(argv[3]));
  }
  // Fixed thresholds stop glibc from raising them after a large block is
  // freed; otherwise memory freed by one compilation stays with the allocator
  // and the next one reuses it without the page faults that a compiler
  // process of its own pays, which skews the times of some sizes only.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
  kvr::bench::register_benchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

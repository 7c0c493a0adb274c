// Compiles arbitrary bytes as a menu source, entirely in memory, and turns
// every broken promise of the compiler into an abort that libFuzzer keeps as
// a finding. The sanitizers catch the rest (bad memory use, undefined
// behaviour, leaks); libFuzzer's own limits catch hangs and runaway memory.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/compilation.h"
#include "compiler/host_streams.h"
#include "image/image_format.h"
#include "image/loader.h"
#include "tests/support/image_check.h"
#include "tests/support/round_trip.h"

namespace {

struct outcome {
  bool generated = false;
  std::int64_t errors = 0;
  std::int64_t warnings = 0;
  // Advice that the DOS form writes apart, one line each, and the editor form
  // counts among its warnings.
  std::int64_t advice = 0;
  std::vector<std::uint8_t> program;
  std::uint32_t generated_size = 0;
  kvr::image_shape shape;
  std::string output;
};

outcome compile(std::string_view source, bool listing, kvr::diagnostic_format format) {
  kvr::memory_source bytes(source);
  kvr::string_sink out;
  kvr::program_bytes program;
  kvr::string_sink advice;
  kvr::compile_options options{listing, format, "FUZZ.KVR"};
  options.advice = &advice;
  kvr::compilation run(bytes, out, options);
  outcome result;
  result.generated = run.compile(program);
  result.errors = run.report().error_count();
  result.warnings = run.report().warning_count();
  result.advice = std::count(advice.text().begin(), advice.text().end(), '\n');
  result.program = program.bytes();
  result.generated_size = run.generated_size();
  const kvr::definition_state& defs = run.definitions();
  result.shape = {defs.cursors.size(), defs.buttons.size(), defs.menus.size(),
                  defs.keystroke_sequences.size(), defs.mouse.has_value()};
  result.output = out.text();
  return result;
}

[[noreturn]] void broken(std::string_view promise, const outcome& run) {
  std::cerr << "Broken promise: " << promise << "\n--- compiler output ---\n"
            << run.output << "\n-----------------------\n";
  std::abort();
}

void check_program(const outcome& run) {
  using namespace kvr::image_format;
  const std::span<const std::uint8_t> program(run.program);
  if (program.size() <= kvr::loader_length) broken("a generated program holds an image", run);
  const auto loader = kvr::loader_bytes();
  if (!std::equal(loader.begin(), loader.end(), program.begin())) {
    broken("a menu program begins with the loader", run);
  }
  const auto image = program.subspan(kvr::loader_length);
  if (image.size() > max_image_size || run.generated_size > max_image_size) {
    broken("an image and its save area fit 16-bit offsets", run);
  }
  if (kvr::word_at(image, total_size_offset) != run.generated_size) {
    broken("the header's total size is the figure the summary prints", run);
  }
  const std::vector<std::string> problems = kvr::check_image(image, run.shape);
  if (!problems.empty()) broken("the image is sound: " + problems.front(), run);
  const kvr::round_trip_result trip = kvr::round_trip(program);
  if (trip.result != kvr::round_trip_result::same) {
    broken("the program decompiles to a source that compiles to it: " + trip.detail + "\n" +
               trip.source,
           run);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  const outcome plain = compile(source, false, kvr::diagnostic_format::dos_listing);
  // Errors are the only reason not to generate, and any error prevents it.
  if (plain.generated != (plain.errors == 0)) broken("generated exactly when error-free", plain);
  if (plain.generated) check_program(plain);

  // The listing and the format of the reports change what is printed, never what is
  // compiled. Half of the inputs are listed with reports in the editor format.
  const auto format =
      size % 2 == 0 ? kvr::diagnostic_format::dos_listing : kvr::diagnostic_format::gnu;
  const outcome listed = compile(source, true, format);
  if (listed.generated != plain.generated || listed.errors != plain.errors ||
      listed.warnings + listed.advice != plain.warnings + plain.advice ||
      listed.program != plain.program) {
    broken("the listing and the report format change no outcome", listed);
  }
  return 0;
}

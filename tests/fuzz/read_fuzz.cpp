// Reads arbitrary bytes as a menu program and turns every broken promise of
// the reader, the dump and the decompiler into an abort that libFuzzer keeps
// as a finding: the reader gives a model or an error inside the input, and
// any model that decompiles compiles back to the very same image.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string_view>

#include "image/image_dump.h"
#include "image/image_reader.h"
#include "tests/support/round_trip.h"

namespace {

[[noreturn]] void broken(std::string_view promise, std::string_view detail) {
  std::cerr << "Broken promise: " << promise << "\n" << detail << "\n";
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  const kvr::image_model::read_result read = kvr::read_menu_program(file);
  if (read.image.has_value() == read.error.has_value()) broken("a model or an error", "");
  if (read.error) {
    if (read.error->offset > size) broken("an error names an offset in the file", "");
    return 0;
  }
  kvr::dump_image(*read.image, {.unicode = true});
  kvr::dump_image(*read.image, {.unicode = false});
  const kvr::round_trip_result trip = kvr::round_trip(file);
  if (trip.result != kvr::round_trip_result::same &&
      trip.result != kvr::round_trip_result::refused) {
    broken("a decompiled source compiles back to the same image", trip.detail + "\n" + trip.source);
  }
  return 0;
}

#include "tests/support/round_trip.h"

#include <algorithm>

#include "compiler/compile_in_memory.h"
#include "image/decompiler.h"
#include "image/image_reader.h"

namespace kvr {

round_trip_result round_trip(std::span<const std::uint8_t> file) {
  round_trip_result trip;
  const image_model::read_result read = read_menu_program(file);
  if (!read.image) {
    trip.result = round_trip_result::unreadable;
    trip.detail = read.error->message;
    return trip;
  }
  decompiled_source decompiled = decompile(*read.image, "a test");
  if (!decompiled.source) {
    trip.result = round_trip_result::refused;
    trip.detail = decompiled.refusal;
    return trip;
  }
  trip.source = std::move(*decompiled.source);
  const compiled_source again = compile_in_memory(trip.source);
  if (!again.generated) {
    trip.result = round_trip_result::not_compiled;
    trip.detail = again.output;
    return trip;
  }
  const auto image = file.subspan(read.image_start);
  const auto compiled = std::span(again.program).subspan(image_format::loader_length);
  // Both ends are passed, so a difference in length counts too. If a 100-byte image is the start
  // of a 120-byte one, the reported offset is 100.
  if (!std::equal(image.begin(), image.end(), compiled.begin(), compiled.end())) {
    const auto [mismatch, unused] =
        std::mismatch(image.begin(), image.end(), compiled.begin(), compiled.end());
    trip.result = round_trip_result::different;
    trip.detail = "the images differ from offset " + std::to_string(mismatch - image.begin()) +
                  " (" + std::to_string(image.size()) + " and " + std::to_string(compiled.size()) +
                  " bytes)";
  }
  return trip;
}

}  // namespace kvr

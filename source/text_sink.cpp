/*
 * Turns integers into text at the right end of fixed buffers, so that text() can return everything
 * from start_ on. The decimal constructor finds its digits from the highest place down, in a
 * scratch buffer, and then moves them right; the hexadecimal one writes backwards from the last
 * digit and needs no second buffer.
 */
#include "source/text_sink.h"

namespace kvr {

namespace {

constexpr std::uint64_t powers_of_ten[] = {
    1,
    10,
    100,
    1'000,
    10'000,
    100'000,
    1'000'000,
    10'000'000,
    100'000'000,
    1'000'000'000,
    10'000'000'000,
    100'000'000'000,
    1'000'000'000'000,
    10'000'000'000'000,
    100'000'000'000'000,
    1'000'000'000'000'000,
    10'000'000'000'000'000,
    100'000'000'000'000'000,
    1'000'000'000'000'000'000,
    10'000'000'000'000'000'000u,
};

}  // namespace

decimal::decimal(std::int64_t value, std::size_t width) {
  // The magnitude as unsigned, so that the most negative value has one too.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : value;
  int place = 0;
  while (place + 1 < static_cast<int>(std::size(powers_of_ten)) &&
         magnitude >= powers_of_ten[place + 1]) {
    ++place;
  }
  char text[sizeof digits_];
  std::size_t length = 0;
  if (value < 0) text[length++] = '-';
  // For 305 the places take 3, 0 and 5 subtractions, which count '0' up to "305". A magnitude of 0
  // starts at place 0 and still gives one digit.
  for (; place >= 0; --place) {
    char digit = '0';
    while (magnitude >= powers_of_ten[place]) {
      magnitude -= powers_of_ten[place];
      ++digit;
    }
    text[length++] = digit;
  }
  if (width > sizeof digits_) width = sizeof digits_;
  const std::size_t shown = length < width ? width : length;
  start_ = sizeof digits_ - shown;
  for (std::size_t i = start_; i < sizeof digits_ - length; ++i) digits_[i] = ' ';
  for (std::size_t i = 0; i < length; ++i) digits_[sizeof digits_ - length + i] = text[i];
}

hexadecimal::hexadecimal(std::uint64_t value, std::size_t width) {
  if (width > sizeof digits_) width = sizeof digits_;
  // Tested at the end, so that 0 gives one digit. The 16 places hold every 64-bit value.
  do {
    digits_[--start_] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (sizeof digits_ - start_ < width) digits_[--start_] = '0';
}

}  // namespace kvr

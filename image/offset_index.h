#pragma once

// Values looked up by the offset of the image block they belong to. Blocks
// come in offset order, so adding one is nearly always appending, and
// finding one is a binary search; nothing here needs a library's compiled
// tree or hash code, so the browser module can hold it too.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace kvr {

template <typename T>
class offset_index {
 public:
  void set(std::uint16_t offset, T value) {
    const auto place = lower_bound(offset);
    if (place != entries_.end() && place->first == offset) {
      place->second = std::move(value);
    } else {
      entries_.insert(place, {offset, std::move(value)});
    }
  }

  const T* find(std::uint16_t offset) const {
    const auto place = lower_bound(offset);
    return place != entries_.end() && place->first == offset ? &place->second : nullptr;
  }

  // The value at an offset that must have one; std::out_of_range otherwise.
  const T& at(std::uint16_t offset) const {
    const auto place = lower_bound(offset);
    const auto index = static_cast<std::size_t>(place - entries_.begin());
    return entries_.at(place != entries_.end() && place->first == offset ? index : entries_.size())
        .second;
  }

 private:
  using entry = std::pair<std::uint16_t, T>;

  typename std::vector<entry>::iterator lower_bound(std::uint16_t offset) {
    return std::lower_bound(entries_.begin(), entries_.end(), offset,
                            [](const entry& e, std::uint16_t o) { return e.first < o; });
  }
  typename std::vector<entry>::const_iterator lower_bound(std::uint16_t offset) const {
    return std::lower_bound(entries_.begin(), entries_.end(), offset,
                            [](const entry& e, std::uint16_t o) { return e.first < o; });
  }

  std::vector<entry> entries_;
};

}  // namespace kvr

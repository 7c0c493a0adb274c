#pragma once

#include <png.h>

namespace kvr {

// libpng, loaded only while a picture is drawn: kvr starts without it, and
// a host without it still compiles and previews as text. The functions are
// null when the library cannot be loaded.
class png_library {
 public:
  png_library();
  png_library(const png_library&) = delete;
  png_library& operator=(const png_library&) = delete;
  ~png_library();

  explicit operator bool() const { return write_to_memory && free; }

  decltype(&png_image_write_to_memory) write_to_memory = nullptr;
  decltype(&png_image_free) free = nullptr;

 private:
  void* handle_ = nullptr;
};

}  // namespace kvr

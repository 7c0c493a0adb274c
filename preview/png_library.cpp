/*
 * Loads libpng at run time and looks up two of its functions; they are valid only while this
 * object holds the handle.
 */
#include "preview/png_library.h"

#include <dlfcn.h>

namespace kvr {

png_library::png_library() : handle_(dlopen(KVR_PNG_SONAME, RTLD_NOW | RTLD_LOCAL)) {
  if (!handle_) return;
  write_to_memory =
      reinterpret_cast<decltype(write_to_memory)>(dlsym(handle_, "png_image_write_to_memory"));
  free = reinterpret_cast<decltype(free)>(dlsym(handle_, "png_image_free"));
}

png_library::~png_library() {
  if (handle_) dlclose(handle_);
}

}  // namespace kvr

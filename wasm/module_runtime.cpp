// What compiled C++ code asks of its runtime, for the browser module: the
// memory functions, operator new and delete over the module's linear memory,
// and the handlers of the errors that the standard library would throw.

#include <cstddef>
#include <cstdint>
#include <new>

extern "C" {
// Where the linker ends the module's data and stack.
extern unsigned char __heap_base;
}

namespace {

constexpr std::size_t page_bytes = 65536;
// Every block starts with a header of this many bytes, which keeps the
// block's contents aligned for any type and holds the block's size class.
constexpr std::size_t header_bytes = 16;
constexpr int size_classes = 32;

// Blocks come in powers of two, header included; a freed block waits on its
// class's list for the next request of that class. Memory is taken from the
// system as the end of the heap reaches it, and never given back: the page
// compiles one source after another, and the sizes repeat.
struct heap_state {
  std::uintptr_t end =
      (reinterpret_cast<std::uintptr_t>(&__heap_base) + header_bytes - 1) & ~(header_bytes - 1);
  void* free_lists[size_classes] = {};
};

heap_state& heap() {
  static heap_state instance;
  return instance;
}

int size_class_of(std::size_t bytes) {
  int size_class = 5;  // 32 bytes: the header and 16 of contents
  while (size_class < size_classes && (std::size_t{1} << size_class) - header_bytes < bytes) {
    ++size_class;
  }
  return size_class;
}

void* take_from_end(int size_class) {
  heap_state& state = heap();
  const std::size_t block_bytes = std::size_t{1} << size_class;
  if (block_bytes > SIZE_MAX - state.end) return nullptr;
  const std::uintptr_t block_end = state.end + block_bytes;
  const std::uintptr_t available = __builtin_wasm_memory_size(0) * page_bytes;
  if (block_end > available) {
    const std::size_t pages = (block_end - available + page_bytes - 1) / page_bytes;
    if (__builtin_wasm_memory_grow(0, pages) == SIZE_MAX) return nullptr;
  }
  void* block = reinterpret_cast<void*>(state.end);
  state.end = block_end;
  return block;
}

void* take(std::size_t bytes) {
  const int size_class = size_class_of(bytes == 0 ? 1 : bytes);
  if (size_class >= size_classes) return nullptr;
  heap_state& state = heap();
  void* block = state.free_lists[size_class];
  if (block) {
    state.free_lists[size_class] = *static_cast<void**>(block);
  } else {
    block = take_from_end(size_class);
    if (!block) return nullptr;
  }
  *static_cast<int*>(block) = size_class;
  return static_cast<unsigned char*>(block) + header_bytes;
}

void give_back(void* contents) {
  if (!contents) return;
  void* block = static_cast<unsigned char*>(contents) - header_bytes;
  const int size_class = *static_cast<int*>(block);
  heap_state& state = heap();
  *static_cast<void**>(block) = state.free_lists[size_class];
  state.free_lists[size_class] = block;
}

[[noreturn]] void stop() { __builtin_trap(); }

void* take_or_stop(std::size_t bytes) {
  if (void* block = take(bytes)) return block;
  stop();
}

}  // namespace

void* operator new(std::size_t bytes) { return take_or_stop(bytes); }
void* operator new[](std::size_t bytes) { return take_or_stop(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return take(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return take(bytes); }
void operator delete(void* block) noexcept { give_back(block); }
void operator delete[](void* block) noexcept { give_back(block); }
void operator delete(void* block, std::size_t) noexcept { give_back(block); }
void operator delete[](void* block, std::size_t) noexcept { give_back(block); }

namespace std {

const nothrow_t nothrow{};

// With exceptions off nothing could catch these: the call ends with a trap,
// which the page reports.
void __throw_bad_alloc() { stop(); }
void __throw_bad_array_new_length() { stop(); }
void __throw_length_error(const char*) { stop(); }
void __throw_logic_error(const char*) { stop(); }
void __throw_out_of_range(const char*) { stop(); }
void __throw_out_of_range_fmt(const char*, ...) { stop(); }
void __throw_invalid_argument(const char*) { stop(); }
void __throw_bad_function_call() { stop(); }

}  // namespace std

extern "C" {

void abort() { stop(); }
void __cxa_pure_virtual() { stop(); }
// The module never ends, so nothing is destroyed at its end.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }

// Built without the compiler's knowledge of these names, so that a loop
// here is never turned back into a call of itself.
void* memcpy(void* destination, const void* source, std::size_t count) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
  return destination;
}

void* memmove(void* destination, const void* source, std::size_t count) {
  auto* to = static_cast<unsigned char*>(destination);
  const auto* from = static_cast<const unsigned char*>(source);
  if (to < from) {
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
  } else {
    for (std::size_t i = count; i > 0; --i) to[i - 1] = from[i - 1];
  }
  return destination;
}

void* memset(void* destination, int value, std::size_t count) {
  auto* to = static_cast<unsigned char*>(destination);
  for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(value);
  return destination;
}

int memcmp(const void* left, const void* right, std::size_t count) {
  const auto* a = static_cast<const unsigned char*>(left);
  const auto* b = static_cast<const unsigned char*>(right);
  for (std::size_t i = 0; i < count; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* bytes, int value, std::size_t count) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < count; ++i) {
    if (p[i] == static_cast<unsigned char>(value)) return const_cast<unsigned char*>(p + i);
  }
  return nullptr;
}

std::size_t strlen(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

}  // extern "C"

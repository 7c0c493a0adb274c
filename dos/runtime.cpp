// What compiled C++ code asks of its runtime, for a DOS program: operator new and delete over
// the program's heap, and the handlers of the errors that the standard library would throw.
// With exceptions off nothing can catch them: each ends the program with a message.

#include <cstddef>
#include <cstdlib>
#include <new>

#include "dos/dos_services.h"
#include "dos/program_heap.h"

extern "C" {
// Laid out by the linker script.
extern std::byte __heap_start[];
extern std::byte __heap_end[];
// Ends the program when memory runs out. A program may define its own, to end in its own words.
[[noreturn]] void dos_out_of_memory() __attribute__((weak));
}

namespace {

constexpr int out_of_memory_errorlevel = 10;
constexpr int program_error_errorlevel = 1;

[[noreturn]] void program_error(std::string_view what) {
  dos::fail(what, program_error_errorlevel);
}

[[noreturn]] void out_of_memory() {
  if (dos_out_of_memory) dos_out_of_memory();
  dos::fail("Not enough memory", out_of_memory_errorlevel);
}

void* allocate_or_end(std::size_t bytes) {
  if (void* block = dos::program_heap().allocate(bytes == 0 ? 1 : bytes)) return block;
  out_of_memory();
}

}  // namespace

namespace dos {

heap& program_heap() {
  static heap instance(__heap_start, static_cast<std::size_t>(__heap_end - __heap_start));
  return instance;
}

}  // namespace dos

void* operator new(std::size_t bytes) { return allocate_or_end(bytes); }
void* operator new[](std::size_t bytes) { return allocate_or_end(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return dos::program_heap().allocate(bytes == 0 ? 1 : bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return dos::program_heap().allocate(bytes == 0 ? 1 : bytes);
}
void operator delete(void* block) noexcept { dos::program_heap().release(block); }
void operator delete[](void* block) noexcept { dos::program_heap().release(block); }
void operator delete(void* block, std::size_t) noexcept { dos::program_heap().release(block); }
void operator delete[](void* block, std::size_t) noexcept { dos::program_heap().release(block); }

namespace std {

const nothrow_t nothrow{};

void __throw_bad_alloc() { out_of_memory(); }
void __throw_bad_array_new_length() { program_error("Program error: bad array length"); }
void __throw_length_error(const char*) { program_error("Program error: length error"); }
void __throw_logic_error(const char*) { program_error("Program error: logic error"); }
void __throw_out_of_range(const char*) { program_error("Program error: out of range"); }
void __throw_out_of_range_fmt(const char*, ...) { program_error("Program error: out of range"); }
void __throw_invalid_argument(const char*) { program_error("Program error: invalid argument"); }
void __throw_bad_function_call() { program_error("Program error: empty function called"); }

}  // namespace std

extern "C" {

void abort() { program_error("Program error: aborted"); }
void __cxa_pure_virtual() { program_error("Program error: pure virtual function called"); }

// Static objects are never destroyed: DOS takes the program's memory back as a whole.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
}

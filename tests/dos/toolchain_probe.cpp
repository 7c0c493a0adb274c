// A DOS program built with the DOS toolchain, for the tests under DOSBox: it prints what it
// finds of its start-up, its heap, the memory functions, its command tail and an interrupt
// entry, one fact a line, and ends with the errorlevel that its command tail names last.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_services.h"
#include "dos/interrupt_routines.h"
#include "dos/program_heap.h"

extern "C" void dos_interrupt_23(dos::registers* block);

namespace {

// Set by a constructor that the start file runs before main.
struct constructed_before_main {
  constructed_before_main() : value(0x1234) {}
  int value;
};
constructed_before_main constructed;

// Zero at the start: the start file clears the uninitialised data.
int uninitialised[64];

void line(std::string_view text) {
  dos::print(text);
  dos::print("\r\n");
}

std::string yes_no(bool fact) { return fact ? "yes" : "no"; }

void report_start_up() {
  bool zero = true;
  for (int value : uninitialised) zero = zero && value == 0;
  line("constructed " + yes_no(constructed.value == 0x1234));
  line("cleared " + yes_no(zero));
  line("DOS " + std::to_string(dos::version().major));
}

// Many strings of many sizes, each kept whole beside the others, freed in a scrambled order.
bool strings_stay_intact() {
  std::vector<std::unique_ptr<std::string>> strings;
  for (int i = 0; i < 200; ++i) {
    strings.push_back(std::make_unique<std::string>(static_cast<std::size_t>(i * 7 % 90 + 20),
                                                    static_cast<char>('a' + i % 26)));
  }
  bool intact = true;
  for (int i = 0; i < 200; ++i) {
    intact = intact && (*strings[i])[0] == 'a' + i % 26 && strings[i]->back() == 'a' + i % 26;
  }
  for (int i = 0; i < 200; ++i) strings[static_cast<std::size_t>(i * 37 % 200)].reset();
  return intact;
}

// After the strings, one block as large as most of the heap: it fits only when every freed
// block merged again.
void report_heap() {
  dos::heap& heap = dos::program_heap();
  const bool intact = strings_stay_intact();
  const std::size_t most = heap.size() - 256;
  const bool room = heap.has_room(most);
  void* large = ::operator new(most, std::nothrow);
  ::operator delete(large);
  line("heap intact " + yes_no(intact));
  line("heap room " + yes_no(room && large != nullptr));
  line("heap refuses " + yes_no(!heap.has_room(heap.size() + 1)));
}

void report_memory_functions() {
  char text[] = "0123456789";
  std::memmove(text + 2, text, 5);
  char other[] = "0123456789";
  std::memmove(other, other + 3, 5);
  line(std::string("memmove ") + text + " " + other);
  line("memcmp " + std::to_string(std::memcmp("abcd", "abce", 4) < 0) +
       std::to_string(std::memcmp("abcd", "abcd", 4) == 0) +
       std::to_string(std::memcmp("b", "a", 1) > 0));
  const char* found = static_cast<const char*>(std::memchr(text, '9', sizeof text));
  line("memchr " + std::to_string(found - text) + " " +
       yes_no(std::memchr(text, 'x', sizeof text) == nullptr));
  line("strlen " + std::to_string(std::strlen(text)));
}

struct entry_visit {
  int calls = 0;
  std::uint16_t data_segment = 0;
};

void count_visit(void* context) {
  auto* visit = static_cast<entry_visit*>(context);
  ++visit->calls;
  visit->data_segment = dos::data_segment();
}

// Interrupt 23h, pointed at the first entry and raised by the program itself: the routine runs
// with the data segment, and the registers come back as they were.
void report_interrupt_entry() {
  entry_visit visit;
  const dos::far_address saved = dos::interrupt_vector(0x23);
  dos::set_interrupt_vector(
      0x23, dos::set_interrupt_routine(dos::interrupt_entry::first, count_visit, &visit));
  dos::registers block;
  block.ebx = 0x12345678;
  block.ecx = 0x9ABCDEF0;
  block.esi = 0x0F1E2D3C;
  block.edi = 0x4B5A6978;
  block.edx = 0x87654321;
  dos_interrupt_23(&block);
  dos::set_interrupt_vector(0x23, saved);
  const bool kept = block.ebx == 0x12345678 && block.ecx == 0x9ABCDEF0 && block.esi == 0x0F1E2D3C &&
                    block.edi == 0x4B5A6978 && block.edx == 0x87654321;
  line("entry calls " + std::to_string(visit.calls) + " data " +
       yes_no(visit.data_segment == dos::data_segment()) + " registers " + yes_no(kept));
}

// The words of the command tail, split at blanks and tabs.
std::vector<std::string> words_of(std::string_view tail) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : tail) {
    if (c == ' ' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

}  // namespace

extern "C" int main() {
  report_start_up();
  report_heap();
  report_memory_functions();
  report_interrupt_entry();
  line("tail [" + std::string(dos::command_tail()) + "]");
  const std::vector<std::string> words = words_of(dos::command_tail());
  int errorlevel = 0;
  if (!words.empty()) {
    for (const char c : words.back()) {
      if (c < '0' || c > '9') return 0;
      errorlevel = errorlevel * 10 + (c - '0');
    }
  }
  return errorlevel;
}

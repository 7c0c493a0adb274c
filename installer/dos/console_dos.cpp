#include "installer/dos/console_dos.h"

#include <array>

#include "dos/dos_services.h"

namespace install {

namespace {

namespace function {
constexpr std::uint8_t buffered_input = 0x0A;
constexpr std::uint8_t input_without_echo = 0x07;
}  // namespace function

namespace keyboard_function {
constexpr std::uint8_t read = 0x00;
constexpr std::uint8_t status = 0x01;
}  // namespace keyboard_function

constexpr char end_of_file = 0x1A;
constexpr std::size_t longest_answer = 79;

// Whether standard input is the keyboard rather than a file or another device.
bool input_is_keyboard() {
  const dos::result device = dos::device_information(dos::standard_input);
  return device && (device.value & dos::is_device) != 0 &&
         (device.value & dos::is_console_input) != 0;
}

// One byte back in a file that allows it; a device does not, and then the byte stays taken.
void step_back() {
  dos::seek_file(dos::standard_input, static_cast<std::uint32_t>(-1), dos::seek_origin::current);
}

}  // namespace

dos_console::dos_console() : keyboard_(input_is_keyboard()) {}

void dos_console::print(std::string_view text) {
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
    dos::print(text.substr(0, end));
    dos::print("\r\n");
    text.remove_prefix(end + 1);
  }
  dos::print(text);
}

void dos_console::print_console(std::string_view text) { print(text); }

std::optional<char> dos_console::read_script_byte() {
  if (input_ended_) return std::nullopt;
  char byte = 0;
  const dos::result read = dos::read_file(dos::standard_input, &byte, 1);
  if (!read || read.value == 0 || byte == end_of_file) {
    input_ended_ = true;
    return std::nullopt;
  }
  return byte;
}

std::string dos_console::read_script_line() {
  std::string line;
  for (auto byte = read_script_byte(); byte && *byte != '\n'; byte = read_script_byte()) {
    if (*byte != '\r' && line.size() < longest_answer) line += *byte;
  }
  return line;
}

// DOS echoes what is typed and the Enter, which takes the cursor back to the line's start.
std::string dos_console::read_typed_answer() {
  std::array<char, longest_answer + 3> buffer{};
  buffer[0] = static_cast<char>(longest_answer + 1);
  dos::registers block;
  block.eax = function::buffered_input << 8;
  block.edx = dos::offset_of(buffer.data());
  dos::call_dos(block);
  const auto typed = static_cast<unsigned char>(buffer[1]);
  return std::string(buffer.data() + 2, typed <= longest_answer ? typed : longest_answer);
}

std::string dos_console::read_answer() {
  if (keyboard_) {
    std::string typed = read_typed_answer();
    print_console("\n");
    return typed;
  }
  std::string line = read_script_line();
  print_console(line + "\n");
  return line;
}

bool dos_console::key_waiting() {
  dos::registers block;
  block.eax = keyboard_function::status << 8;
  dos::call_keyboard_bios(block);
  return !block.zero();
}

// A key of the keyboard without echo; a script's key is its line's first character, Enter for an
// empty line or the script's end.
int dos_console::read_key() {
  if (!keyboard_) {
    const std::string line = read_script_line();
    return line.empty() ? '\r' : line[0] & 0x7F;
  }
  dos::registers block;
  block.eax = function::input_without_echo << 8;
  dos::call_dos(block);
  const int key = static_cast<int>(block.eax & 0x7F);
  if ((block.eax & 0xFF) == 0) {
    // A key without a character code: its scan code follows, and is taken with it.
    block.eax = function::input_without_echo << 8;
    dos::call_dos(block);
  }
  return key;
}

// A script has ended when nothing but a Ctrl-Z is left in it; the byte looked at goes back.
bool dos_console::input_ended() {
  if (keyboard_ || input_ended_) return input_ended_;
  if (read_script_byte()) step_back();
  return input_ended_;
}

// Keys typed ahead are the keyboard's; a script holds only answers, each for its question.
void dos_console::discard_typed_keys() {
  while (key_waiting()) {
    dos::registers block;
    block.eax = keyboard_function::read << 8;
    dos::call_keyboard_bios(block);
  }
}

}  // namespace install

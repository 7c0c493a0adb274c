// A DOS program for the resident driver's tests under DOSBox.
//
//   MPROBE W SECONDS [G]  watches: clears the screen to a known pattern, says "R" on COM1's
//                         line (the test's mouse starts then), and for SECONDS records every
//                         key it reads through interrupt 16h in KEYS.TXT (a line "hhhh tick")
//                         and every new state of the text screen in SCREENnn.BIN (4000 bytes,
//                         with a line "SCREENnn tick" in KEYS.TXT). With G it first switches to
//                         the CGA graphics mode 4 and records no screens.
//   MPROBE D              writes the first 16 KB of the segment of interrupt 33h's handler (the
//                         resident driver) to DRIVER.BIN.
//   MPROBE S              calls interrupt 33h's services and prints what they give, a line each;
//                         after the first (a reset) it says "R" and waits two seconds for the
//                         test's mouse.

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/dos_services.h"

namespace {

struct mouse_call {
  std::uint16_t ax, bx, cx, dx;
};

mouse_call call_mouse(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                      std::uint16_t dx = 0) {
  asm volatile("int $0x33" : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx) : : "memory", "esi", "edi");
  return {ax, bx, cx, dx};
}

void set_video_mode(std::uint8_t mode) {
  std::uint16_t ax = mode;
  asm volatile("int $0x10" : "+a"(ax) : : "memory", "ebx", "ecx", "edx", "esi", "edi");
}

void out8(std::uint16_t port, std::uint8_t value) {
  asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

std::string hex(std::uint32_t value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 15];
  return text;
}

std::uint16_t ticks() {
  std::uint16_t low = 0;
  dos::copy_from_far(&low, 0x40, 0x6C, 2);
  return low;
}

bool write_whole(std::string_view name, const void* bytes, std::uint16_t count) {
  const dos::result file = dos::create_file(name);
  if (!file) return false;
  const dos::result written = dos::write_file(file.value, bytes, count);
  dos::close_file(file.value);
  return written && written.value == count;
}

int watch(unsigned seconds, bool graphics) {
  if (graphics) {
    set_video_mode(4);
  } else {
    // Every cell a letter of its row on blue, so that a menu's box stands out and is checked
    // whole.
    static std::uint16_t screen[80 * 25];
    for (int i = 0; i < 80 * 25; ++i)
      screen[i] = static_cast<std::uint16_t>(0x1F00 | ('a' + (i / 80) % 26));
    asm volatile(
        "push %%es\n\tmovw $0xB800, %%ax\n\tmovw %%ax, %%es\n\txorw %%di, %%di\n\t"
        "movw $2000, %%cx\n\tcld\n\trep movsw\n\tpop %%es"
        :
        : "S"(screen)
        : "eax", "ecx", "edi", "memory");
  }
  std::string log;
  static std::uint16_t last[80 * 25] = {};
  int screens = 0;
  out8(0x3F8, 'R');
  const std::uint16_t start = ticks();
  const std::uint16_t length = static_cast<std::uint16_t>(seconds * 182 / 10);
  while (static_cast<std::uint16_t>(ticks() - start) < length) {
    dos::registers key;
    key.eax = 0x0100;
    dos::call_keyboard_bios(key);
    if (!key.zero()) {
      key.eax = 0x0000;
      dos::call_keyboard_bios(key);
      log += hex(key.ax(), 4) + " " + std::to_string(static_cast<std::uint16_t>(ticks() - start)) +
             "\r\n";
    }
    if (graphics) continue;
    static std::uint16_t now[80 * 25];
    // The driver draws from its interrupt handlers: with interrupts off the copy is never torn.
    asm volatile("cli");
    dos::copy_from_far(now, 0xB800, 0, sizeof now);
    asm volatile("sti");
    bool same = true;
    for (int i = 0; i < 80 * 25 && same; ++i) same = now[i] == last[i];
    if (!same && screens < 99) {
      const std::string name = "SCREEN" + std::to_string(10 + screens) + ".BIN";
      write_whole(name, now, sizeof now);
      log += name.substr(0, 8) + " " + std::to_string(static_cast<std::uint16_t>(ticks() - start)) +
             "\r\n";
      ++screens;
      for (int i = 0; i < 80 * 25; ++i) last[i] = now[i];
    }
  }
  if (graphics) set_video_mode(3);
  return write_whole("KEYS.TXT", log.data(), static_cast<std::uint16_t>(log.size())) ? 0 : 1;
}

void say(std::string_view what, const mouse_call& call) {
  dos::print(std::string(what) + " " + hex(call.ax, 4) + " " + hex(call.bx, 4) + " " +
             hex(call.cx, 4) + " " + hex(call.dx, 4) + "\r\n");
}

int services() {
  say("reset", call_mouse(0x00));
  // The test's mouse moves and clicks the left button now.
  out8(0x3F8, 'R');
  const std::uint16_t start = ticks();
  while (static_cast<std::uint16_t>(ticks() - start) < 36) {
  }
  say("position", call_mouse(0x03));
  say("motion", call_mouse(0x0B));
  say("press", call_mouse(0x05, 0));
  say("release", call_mouse(0x06, 0));
  say("press", call_mouse(0x05, 0));
  say("set", call_mouse(0x04, 0, 100, 40));
  say("position", call_mouse(0x03));
  say("xrange", call_mouse(0x07, 0, 300, 200));
  say("yrange", call_mouse(0x08, 0, 50, 60));
  say("position", call_mouse(0x03));
  say("ratio", call_mouse(0x0F, 0, 16, 32));
  say("motion", call_mouse(0x0B));
  say("press", call_mouse(0x05, 0));
  say("release", call_mouse(0x06, 1));
  // The position is now 200, 50: the text cursor stands on column 25, row 6.
  const auto cell = [] {
    std::uint16_t value = 0;
    dos::copy_from_far(&value, 0xB800, static_cast<std::uint16_t>((6 * 80 + 25) * 2), 2);
    return value;
  };
  const std::uint16_t before = cell();
  say("show", call_mouse(0x01, 0x1111, 0x2222, 0x3333));
  dos::print("shown " + hex(before ^ cell(), 4) + "\r\n");
  say("hide", call_mouse(0x02, 0x1111, 0x2222, 0x3333));
  dos::print("hidden " + hex(before ^ cell(), 4) + "\r\n");
  say("unknown", call_mouse(0x77, 0x1111, 0x2222, 0x3333));
  say("softreset", call_mouse(0x21));
  say("position", call_mouse(0x03));
  return 0;
}

}  // namespace

extern "C" int main() {
  std::string_view tail = dos::command_tail();
  while (!tail.empty() && tail.front() == ' ') tail.remove_prefix(1);
  if (tail.size() >= 1 && (tail[0] == 'S' || tail[0] == 's')) return services();
  if (tail.size() >= 1 && (tail[0] == 'D' || tail[0] == 'd')) {
    static std::uint8_t driver[16384];
    dos::copy_from_far(driver, dos::interrupt_vector(0x33).segment, 0, sizeof driver);
    return write_whole("DRIVER.BIN", driver, sizeof driver) ? 0 : 1;
  }
  if (tail.size() >= 3 && (tail[0] == 'W' || tail[0] == 'w')) {
    unsigned seconds = 0;
    std::size_t at = 2;
    while (at < tail.size() && tail[at] >= '0' && tail[at] <= '9')
      seconds = seconds * 10 + static_cast<unsigned>(tail[at++] - '0');
    const bool graphics =
        tail.find('G') != std::string_view::npos || tail.find('g') != std::string_view::npos;
    return watch(seconds, graphics);
  }
  dos::print("usage: MPROBE W SECONDS [G] | MPROBE S\r\n");
  return 2;
}

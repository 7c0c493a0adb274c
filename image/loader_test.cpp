/*
 * Runs the loader with a made-up image behind it on an emulated DOS machine, then checks its
 * printed text, exit code, hardware and vector events and the driver's memory. Each test calls
 * install_driver, which lays out the resident driver and keeps a copy of its old menu segment,
 * then run, then compares the outcome with that setup. Marker bytes, one value for the driver's
 * old image and another for the loader's own memory, show where each byte of the menu segment came
 * from. Refusals share one check that the driver was left as it was.
 */
#include "image/loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image/program_limits.h"
#include "tests/support/emulated_dos.h"
#include "tests/support/loader_test_support.h"

namespace kvr {
namespace {

using namespace loader_text;

// The machine as the resident driver leaves it: its block, serial handler,
// video descriptors and interrupt 33h handler in one segment, its menu image
// in another. Another program's handler, with nothing in front of it, stands
// in every vector that does not lead to the driver.
constexpr std::uint16_t driver_segment = 0x2000;
// Offsets in driver_segment; the word at +4 of each descriptor is the number of bytes that one
// menu cell takes in the save area.
constexpr std::uint16_t standard_video = 0x0040;
constexpr std::uint16_t optional_video = 0x0050;
// The block is eight words, 16 bytes, and ends where the serial handler starts, so the handler's
// address in a vector also gives the block's: 0x110 - 0x10 = 0x100.
constexpr std::uint16_t driver_block = 0x0100;
constexpr far_pointer serial_handler{driver_segment, driver_block + 0x10};
// The two signature words lie directly in front of the interrupt 33h handler.
constexpr std::uint16_t int33_signature = 0x0200;
constexpr far_pointer int33_handler{driver_segment, int33_signature + 4};
constexpr far_pointer foreign_handler{0x5000, 0x0040};
constexpr std::uint16_t menu_segment = 0x3000;

// Differs from loader_memory_byte, so a byte in the menu segment tells whether it was left alone
// or copied from the loader's memory.
constexpr std::uint8_t old_menu_byte = 0xEE;
constexpr std::uint8_t loader_memory_byte = 0x5A;
// Bits 0x10 and 0x08 are clear, so masking either serial interrupt changes the value: 0xB0 for
// ports 1 and 3, 0xA8 for port 2.
constexpr std::uint8_t pic_mask_before = 0xA0;

// Port 3 has the base address of port 2 but the vector and mask bit of port 1, so neither can be
// derived from the other.
struct serial_port {
  std::uint16_t base;
  std::uint8_t vector;
  std::uint8_t mask_bit;
};

// The driver's ports 1, 2 and 3.
constexpr serial_port ports[] = {{0x3F8, 0x0C, 0x10}, {0x2F8, 0x0B, 0x08}, {0x2F8, 0x0C, 0x10}};

// The defaults describe a driver that the loader accepts on port 1; a test names only what
// differs. Designated initializers must follow the order of these fields. port_number must be 1 to
// 3, as it indexes ports.
struct driver_setup {
  std::uint16_t port_number = 1;
  std::uint16_t version = 0x0203;
  std::uint16_t menu_space = 4096;
  std::uint16_t standard_cell = 2;
  std::uint16_t optional_cell = 0;  // 0: no optional video driver
  bool hooked = true;               // the port's vector leads to the driver block
  bool int33_signed = true;         // the interrupt 33h handler carries the signature
  bool reattaches = true;           // function 53h hooks the port's vector again
};

// A port access as the event log should hold it, with the last field false; the expected image
// copy is the one event that carries true there.
machine_event cli_out(std::uint16_t port, std::uint8_t value) {
  return {machine_event::kind::port_out, port, value, false};
}
machine_event cli_in(std::uint16_t port, std::uint8_t value) {
  return {machine_event::kind::port_in, port, value, false};
}

// Holds the machine and what the expectations compare with. install_driver must come before run,
// and any further change to the machine between the two.
class loader_run : public ::testing::Test {
 protected:
  // Both serial vectors first lead to the foreign handler; only the chosen port's is then pointed
  // at the driver, and only if hooked is set.
  void install_driver(const driver_setup& setup) {
    const serial_port& port = ports[setup.port_number - 1];
    dos.set_vector(0x0B, foreign_handler);
    dos.set_vector(0x0C, foreign_handler);
    if (setup.hooked) dos.set_vector(port.vector, serial_handler);
    write_block(setup);
    dos.write_word({driver_segment, standard_video + 4}, setup.standard_cell);
    dos.write_word({driver_segment, optional_video + 4}, setup.optional_cell);
    // A lone IRET, so a serial interrupt that arrives at the handler returns at once.
    const std::uint8_t iret[] = {0xCF};
    dos.write(serial_handler, iret);
    dos.set_vector(0x33, int33_handler);
    if (setup.int33_signed) {
      dos.write_word({driver_segment, int33_signature}, 0xABCD);
      dos.write_word({driver_segment, int33_signature + 2}, 0xDCBA);
    }
    // Records each call, so a test can count them, and hooks the vector only if the setup allows
    // it. setup is captured by value because the handler runs after this method has returned.
    dos.on_interrupt(0x33, [this, setup, port](emulated_dos& machine, std::uint16_t ax) {
      int33_calls.push_back(ax);
      if (setup.reattaches) machine.set_vector(port.vector, serial_handler);
    });
    fill_menu_segment(setup.version);
    dos.set_pic_mask(pic_mask_before);
  }

  // The word at +2 starts as 0 and receives the port's base address on installation. The signature
  // words are at +0xA and +0xC, the menu segment at +0xE. Without an optional video driver its
  // descriptor offset is 0.
  void write_block(const driver_setup& setup) {
    const std::uint16_t words[] = {setup.port_number,
                                   0,
                                   standard_video,
                                   setup.optional_cell ? optional_video : std::uint16_t{0},
                                   setup.menu_space,
                                   0xABCD,
                                   0xFEDC,
                                   menu_segment};
    for (std::uint16_t i = 0; i < std::size(words); ++i) {
      dos.write_word({driver_segment, static_cast<std::uint16_t>(driver_block + 2 * i)}, words[i]);
    }
  }

  // The image that the driver already holds: a header that carries its
  // version, then bytes that show what the loader overwrote.
  void fill_menu_segment(std::uint16_t version) {
    // Fills the whole 64 KB segment, so a copy that runs too far shows up wherever it ends.
    old_menu = std::vector<std::uint8_t>(0x10000, old_menu_byte);
    old_menu[0] = old_menu[1] = 0xF1;
    old_menu[2] = static_cast<std::uint8_t>(version);
    old_menu[3] = static_cast<std::uint8_t>(version >> 8);
    dos.write({menu_segment, 0}, old_menu);
    // Watching starts after the fill, with the driver's image already in place.
    dos.watch_writes({menu_segment, 0}, old_menu.size());
  }

  void run(const std::vector<std::uint8_t>& image) {
    // Fills the segment from 0x100 to its end before the program is laid over it; what follows the
    // image, and the unused stack, then holds a known byte.
    const std::vector<std::uint8_t> filler(0xFF00, loader_memory_byte);
    dos.write({emulated_dos::program_segment, 0x100}, filler);
    std::vector<std::uint8_t> program(loader_bytes().begin(), loader_bytes().end());
    program.insert(program.end(), image.begin(), image.end());
    dos.run_com(program);
    // A failed assertion here leaves only this method; the calling test goes on with its own
    // checks.
    ASSERT_EQ(dos.fault(), "");
  }

  std::vector<std::uint8_t> menu_segment_now() const {
    return dos.read({menu_segment, 0}, 0x10000);
  }

  // What a refused run must leave: the driver's image, port, vector and
  // interrupt controller untouched, errorlevel 1.
  void expect_nothing_installed() const {
    EXPECT_EQ(dos.exit_code(), 1);
    EXPECT_EQ(dos.events(), std::vector<machine_event>{});
    EXPECT_TRUE(menu_segment_now() == old_menu);
    // Still 0, the value write_block gave it; a successful run stores the port's base address
    // here.
    EXPECT_EQ(dos.read_word({driver_segment, driver_block + 2}), 0);
  }

  emulated_dos dos;
  std::vector<std::uint8_t> old_menu;
  std::vector<std::uint16_t> int33_calls;
};

class loader_on_port : public loader_run, public ::testing::WithParamInterface<std::uint16_t> {};

// Checks the exact order of events: the port is silenced and its interrupt masked before the image
// is overwritten, and both are enabled again only after the copy and the vector are in place.
// Otherwise the driver could be interrupted while its image is half replaced.
TEST_P(loader_on_port, installs_the_image_with_the_port_quiet) {
  const std::uint16_t port_number = GetParam();
  const serial_port& port = ports[port_number - 1];
  install_driver({.port_number = port_number});
  const auto image = make_test_image({.total_size = 480, .comment_lines = {"Menus for tests", ""}});

  run(image);

  EXPECT_EQ(dos.printed(), banner + empty_line + figure(480, standard_line) +
                               figure(4096, menu_space_line) + "Menus for tests\r\n\r\n");
  EXPECT_EQ(dos.exit_code(), 0);
  const auto menu = menu_segment_now();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), menu.begin()));
  // The first byte past total_size keeps its old value, so exactly 480 bytes were written.
  EXPECT_EQ(menu[480], old_menu_byte);
  EXPECT_EQ(dos.vector(port.vector), serial_handler);
  EXPECT_EQ(dos.read_word({driver_segment, driver_block + 2}), port.base);
  const std::uint8_t masked = pic_mask_before | port.mask_bit;
  // On the serial chip, base + 1 is the interrupt enable register and base + 4 the modem control
  // register; port 0x21 is the interrupt controller's mask. The vector is set even though it
  // already leads to the driver, and the mask returns to its former value at the end.
  const std::vector<machine_event> expected = {
      cli_out(port.base + 1, 0x00),
      cli_in(0x21, pic_mask_before),
      cli_out(0x21, masked),
      {machine_event::kind::watched_write, 0, 480, true},
      {machine_event::kind::set_vector, port.vector,
       std::uint32_t{serial_handler.segment} << 16 | serial_handler.offset, false},
      cli_out(port.base + 4, 0x0B),
      cli_out(port.base + 1, 0x05),
      cli_in(0x21, masked),
      cli_out(0x21, pic_mask_before),
  };
  EXPECT_EQ(dos.events(), expected);
  EXPECT_TRUE(dos.interrupts_enabled_at_exit());
  EXPECT_EQ(int33_calls, std::vector<std::uint16_t>{});
}

INSTANTIATE_TEST_SUITE_P(ports_one_to_three, loader_on_port, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "COM" + std::to_string(info.param); });

TEST_F(loader_run, optional_video_raises_the_requirement_and_the_save_area_is_copied) {
  install_driver({.optional_cell = 4});
  const auto image = make_test_image({.max_menu_cells = 75, .total_size = 480});
  // 330 bytes of image and 75 cells of 2 bytes give the total_size of 480; with cells of 4 bytes
  // the need is 330 + 300 = 630.
  ASSERT_EQ(image.size(), 330u);

  run(image);

  EXPECT_EQ(dos.printed(), banner + empty_line + figure(630, optional_line) +
                               figure(480, standard_line) + figure(4096, menu_space_line) + "\r\n");
  EXPECT_EQ(dos.exit_code(), 0);
  const auto menu = menu_segment_now();
  EXPECT_TRUE(std::equal(image.begin(), image.end(), menu.begin()));
  // The 150 bytes behind the image come from the loader's memory: the copy is as long as
  // total_size, neither the image's 330 bytes nor the 630 that the optional video driver needs.
  EXPECT_TRUE(std::all_of(menu.begin() + 330, menu.begin() + 480,
                          [](std::uint8_t byte) { return byte == loader_memory_byte; }));
  EXPECT_EQ(menu[480], old_menu_byte);
}

// One image against one driver, with the figures the loader should print; the standard cell stays
// at 2 bytes.
struct space_case {
  const char* name;
  std::uint16_t max_menu_cells;
  std::uint16_t total_size;
  std::uint16_t optional_cell;
  std::uint16_t menu_space;
  std::uint32_t optional_figure;  // printed only with an optional video driver
  std::uint32_t required;         // printed only when the image does not fit
  bool fits;
};

// The optional figure is total_size + max_menu_cells × (optional_cell - 2): 480 + 75 × 2 = 630, or
// 480 - 75 = 405 for a cell of 1 byte. The larger of the two figures is required, so 405 leaves it
// at 480, and a space equal to the requirement is enough.
const space_case space_cases[] = {
    {"StandardExactlyEnough", 75, 480, 0, 480, 0, 480, true},
    {"StandardOneByteShort", 75, 480, 0, 479, 0, 480, false},
    {"OptionalExactlyEnough", 75, 480, 4, 630, 630, 630, true},
    {"OptionalOneByteShort", 75, 480, 4, 629, 630, 630, false},
    {"OptionalSmallerThanStandard", 75, 480, 1, 480, 405, 480, true},
    {"NoMenuSpaceAtAll", 0, 480, 0, 0, 0, 480, false},
    // 198 × 400 + 1000 = 80200, which 16-bit arithmetic would take for 14664.
    {"RequirementAbove65535", 400, 1000, 200, 65535, 80200, 80200, false},
};

class loader_space : public loader_run, public ::testing::WithParamInterface<space_case> {};

TEST_P(loader_space, prints_the_figures_and_loads_only_what_fits) {
  const space_case& c = GetParam();
  install_driver({.menu_space = c.menu_space, .optional_cell = c.optional_cell});
  const auto image = make_test_image(
      {.max_menu_cells = c.max_menu_cells, .total_size = c.total_size, .comment_lines = {"ok"}});

  run(image);

  // The figures are printed whether or not the image fits; only what follows them differs.
  std::string expected = banner + empty_line;
  if (c.optional_cell != 0) expected += figure(c.optional_figure, optional_line);
  expected += figure(c.total_size, standard_line) + figure(c.menu_space, menu_space_line);
  if (c.fits) {
    EXPECT_EQ(dos.printed(), expected + "ok\r\n");
    EXPECT_EQ(dos.exit_code(), 0);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), menu_segment_now().begin()));
  } else {
    // The image's comment line "ok" is not printed after a refusal.
    EXPECT_EQ(dos.printed(), expected + figure(c.required, m_option_line) + space_exceeded);
    expect_nothing_installed();
  }
}

INSTANTIATE_TEST_SUITE_P(cases, loader_space, ::testing::ValuesIn(space_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// DOS starts a program's stack at FFFEh, above the loader's memory; the
// lowest byte that no longer holds loader_memory_byte shows how deep the
// stack went. The size limit of menu programs allows for that depth.
struct stack_case {
  const char* name;
  driver_setup driver;
  test_image_words words;
};

// Cells of 65535 bytes times 30000 cells give a requirement of about 1.97 billion, which has ten
// digits.
const stack_case stack_cases[] = {
    {"Installed", {}, {.comment_lines = {"ok"}}},
    // The deepest path: a ten-digit requirement printed from check_space.
    {"TenDigitFigure",
     {.standard_cell = 1, .optional_cell = 65535},
     {.max_menu_cells = 30000, .total_size = 65000}},
};

class loader_stack : public loader_run, public ::testing::WithParamInterface<stack_case> {};

TEST_P(loader_stack, stays_within_the_depth_that_program_sizes_allow_for) {
  install_driver(GetParam().driver);
  run(make_test_image(GetParam().words));
  // The word at FFFEh itself is left out; only what lies below the starting stack pointer counts.
  const std::uint16_t top = 0xFFFE;
  const std::uint16_t bottom = 0xF000;  // far above every image of these cases
  const auto stack = dos.read({emulated_dos::program_segment, bottom}, top - bottom);
  // Searches upwards from the low end, so the first changed byte is the deepest one and its
  // distance from the end is the depth in bytes.
  const auto used = std::find_if(stack.begin(), stack.end(),
                                 [](std::uint8_t byte) { return byte != loader_memory_byte; });
  // Guards the depth below: with no changed byte it would be 0 and pass without having measured
  // anything.
  ASSERT_NE(used, stack.end());
  EXPECT_LE(stack.end() - used, program_limits::loader_stack_depth);
}

INSTANTIATE_TEST_SUITE_P(cases, loader_stack, ::testing::ValuesIn(stack_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(loader_run, refuses_an_image_of_another_version) {
  install_driver({.version = 0x0204});

  run(make_test_image({.version = 0x0203}));

  // No figures appear, so the versions are compared before any space is worked out.
  EXPECT_EQ(dos.printed(), banner + version_mismatch);
  expect_nothing_installed();
}

// spoil changes the machine after install_driver and before run.
struct missing_driver_case {
  const char* name;
  std::function<void(emulated_dos&)> spoil;
};

const missing_driver_case missing_driver_cases[] = {
    {"NothingBehindThePortVectors", [](emulated_dos&) {}},
    {"BlockWithOnlyItsFirstSignature",
     [](emulated_dos& dos) {
       // The vector leads to a block that keeps 0xABCD at +0xA but loses the second signature word
       // at +0xC; one matching word must not be enough.
       dos.set_vector(0x0C, serial_handler);
       dos.write_word({driver_segment, driver_block + 0xC}, 0x0000);
     }},
};

class loader_without_driver : public loader_run,
                              public ::testing::WithParamInterface<missing_driver_case> {};

TEST_P(loader_without_driver, says_so_and_changes_nothing) {
  // With neither a hooked port nor a signed interrupt 33h handler, the loader has no driver to
  // ask, so int33_calls must stay empty.
  install_driver({.hooked = false, .int33_signed = false});
  GetParam().spoil(dos);

  run(make_test_image({}));

  EXPECT_EQ(dos.printed(), banner + not_found);
  EXPECT_EQ(int33_calls, std::vector<std::uint16_t>{});
  expect_nothing_installed();
}

INSTANTIATE_TEST_SUITE_P(cases, loader_without_driver, ::testing::ValuesIn(missing_driver_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Another program has taken the port's vector over, but interrupt 33h still
// leads to the driver: the loader asks it once to reattach and looks again.
TEST_F(loader_run, asks_the_driver_once_to_reattach_its_port) {
  install_driver({.hooked = false, .reattaches = true});

  run(make_test_image({}));

  // Exactly one call, with 0x0053 in AX.
  EXPECT_EQ(int33_calls, std::vector<std::uint16_t>{0x0053});
  EXPECT_EQ(dos.exit_code(), 0);
  EXPECT_EQ(dos.printed(), banner + empty_line + figure(480, standard_line) +
                               figure(4096, menu_space_line) + "\r\n");
  EXPECT_EQ(dos.vector(0x0C), serial_handler);
}

TEST_F(loader_run, gives_up_when_reattaching_did_not_help) {
  install_driver({.hooked = false, .reattaches = false});

  run(make_test_image({}));

  // Still a single call: when the second look fails too, the loader reports that no driver was
  // found instead of asking again.
  EXPECT_EQ(int33_calls, std::vector<std::uint16_t>{0x0053});
  EXPECT_EQ(dos.printed(), banner + not_found);
  expect_nothing_installed();
}

}  // namespace
}  // namespace kvr

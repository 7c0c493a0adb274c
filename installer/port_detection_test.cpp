#include "installer/port_detection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "installer/uart_ports.h"
#include "tests/support/machine_simulated.h"
#include "tests/support/platform_simulated.h"
#include "tests/support/printed_param_name.h"

namespace install {
namespace {

constexpr far_pointer bios_handler{0xFF53, 0xF000};
// Each port listens for this many ticks of the machine's clock in a pass.
constexpr std::uint64_t window = poll_window;

struct search_case {
  const char* what;
  std::function<void(simulated_machine&)> cards;
  int key_after_polls;  // -1: none, but a key after 50 polls ends a search that went wrong
  int port;             // found, 0 for none
  std::uint64_t ticks;  // how long the search took
  int probes;           // how many times a port was hooked
};

void PrintTo(const search_case& row, std::ostream* out) { *out << row.what; }

class detect_port_cases : public ::testing::TestWithParam<search_case> {};

TEST_P(detect_port_cases, find_the_port_or_stop_for_a_key_and_leave_the_machine_as_it_was) {
  const search_case& row = GetParam();
  simulated_platform system;
  simulated_machine machine;
  row.cards(machine);
  uart_ports ports(machine);
  installation_state state;
  system.type_after_polls(row.key_after_polls >= 0 ? row.key_after_polls : 50, "com2\r");

  detect_port(system, ports, state);

  EXPECT_EQ(state.port, row.port);
  EXPECT_EQ(system.messages(), row.port ? "\n\n" : "");
  EXPECT_EQ(state.port_count, 0);
  EXPECT_EQ(machine.now(), row.ticks);
  const auto& journal = machine.journal();
  const auto hooks = std::count_if(journal.begin(), journal.end(), [](const std::string& line) {
    return line.starts_with("vector") && line.ends_with("1000:0200");
  });
  EXPECT_EQ(hooks, row.probes);
  EXPECT_EQ(machine.read_vector(0x0B), bios_handler);
  EXPECT_EQ(machine.read_vector(0x0C), bios_handler);
  EXPECT_EQ(machine.interrupt_mask(), 0xBC);
  EXPECT_EQ(machine.in_service(), 0);
  EXPECT_TRUE(machine.interrupts_enabled());
  EXPECT_EQ(system.key_waiting(), row.key_after_polls >= 0) << "the typed port is left waiting";
}

void two_silent_ports(simulated_machine& machine) {
  machine.attach_uart(0x3F8, 4);
  machine.attach_uart(0x2F8, 3);
}

INSTANTIATE_TEST_SUITE_P(
    table, detect_port_cases,
    ::testing::Values(
        search_case{"mouse on COM1 at once",
                    [](simulated_machine& m) {
                      m.attach_uart(0x3F8, 4);
                      m.move_mouse(0x3F8, 1, 30);
                    },
                    -1, 1, 1, 1},
        // The mouse starts while COMD listens to the same UART on IRQ 4, where nothing comes;
        // the next pass finds it on COM2, with the byte of tick 4000 dropped when COM2 opens.
        search_case{"mouse on the COM2 card",
                    [](simulated_machine& m) {
                      two_silent_ports(m);
                      m.move_mouse(0x2F8, 2 * window + 500, 50);
                    },
                    -1, 2, 4 * window + 50, 5},
        // COM2 hears nothing on IRQ 3 for a whole window; COMD finds the byte of tick 1001.
        search_case{"mouse on a Davong card: COM2's address, IRQ 4",
                    [](simulated_machine& m) {
                      m.attach_uart(0x2F8, 4);
                      m.move_mouse(0x2F8, 1, 40);
                    },
                    -1, 3, window + 1, 2},
        search_case{"a key ends the search after the whole pass", two_silent_ports, 1, 0,
                    3 * window, 3},
        search_case{"a key waiting before the search", two_silent_ports, 0, 0, 0, 0},
        // Without any port a pass waits as long as one window.
        search_case{"no serial card at all", [](simulated_machine&) {}, 2, 0, 2 * window, 0},
        // The byte that waited in the UART is dropped by COM2 and COMD alike.
        search_case{"a byte that waited before the search",
                    [](simulated_machine& m) {
                      m.attach_uart(0x2F8, 3);
                      m.send(0x2F8, "m");
                    },
                    1, 0, 2 * window, 2}),
    test_support::printed_param_name());

TEST(detect_port, returns_at_once_when_the_port_is_set_or_the_keyboard_has_ended) {
  simulated_machine machine;
  machine.attach_uart(0x3F8, 4);
  machine.move_mouse(0x3F8, 1, 1);
  uart_ports ports(machine);
  simulated_platform system;
  installation_state state;
  state.port = 2;

  detect_port(system, ports, state);
  EXPECT_EQ(state.port, 2);

  state.port = 0;
  system.end_input();
  detect_port(system, ports, state);
  EXPECT_EQ(state.port, 0);
  EXPECT_TRUE(machine.journal().empty());
}

}  // namespace
}  // namespace install

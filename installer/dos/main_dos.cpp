// INSTALL.EXE: the installer on DOS. The words of its command line are those of the command
// tail; the errorlevel is the run's exit code.

#include <string>
#include <vector>

#include "dos/critical_error.h"
#include "dos/dos_services.h"
#include "installer/command_line.h"
#include "installer/dos/pc_hardware_dos.h"
#include "installer/dos/platform_dos.h"
#include "installer/installation_flow.h"
#include "installer/uart_ports.h"

// Ends the run in the installer's words when memory runs out; the DOS services' cleanup puts
// back a hooked port first.
extern "C" void dos_out_of_memory() {
  dos::fail("\r\nInsufficient Memory for installation", install::exit_code::failure);
}

extern "C" int main() {
  dos::fail_disk_errors();
  install::dos_pc_hardware machine;
  install::uart_ports ports(machine);
  install::dos_platform system;
  const std::vector<std::string> tail{std::string(dos::command_tail())};
  return install::run_installation(system, ports, install::command_line_words(tail));
}

#pragma once

// Test support: the release disk of the whole-run tests on the simulated PC.

#include <map>
#include <string>

#include "tests/support/menu_program_words.h"

namespace install {

using files = std::map<std::string, std::string>;

// Release files begin with their own name, so that every copy can be told apart.
inline std::string release_file(std::string name, std::size_t size) {
  name.resize(size, '.');
  return name;
}

// 1500 bytes whose image header says 150 cells and 1200 bytes: the figures 1200 in text mode,
// 3300 with IBM graphics and 2100 with Hercules graphics.
inline std::string menu_program(const std::string& name) {
  return test_support::menu_program_with_words(release_file(name, 1500), 150, 1200);
}

// Sizes chosen for the space check: M_LOTUS.COM (1536 in records) and TALVORIN.COM (exactly
// 1024) need 2048 each, V_KVRIBM.BIN (exactly 1024) needs 1024.
inline const files release_disk{
    {"M_LOTUS.COM", menu_program("M_LOTUS.COM")},
    {"M_PE.COM", menu_program("M_PE.COM")},
    {"M_WS.COM", menu_program("M_WS.COM")},
    {"M_FW.COM", menu_program("M_FW.COM")},
    {"TALVORIN.COM", release_file("TALVORIN.COM", 1024)},
    {"DOZEZOR.COM", release_file("DOZEZOR.COM", 700)},
    {"PE.PRO", release_file("PE.PRO", 300)},
    {"PE.HLP", release_file("PE.HLP", 2000)},
    {"V_KVRIBM.BIN", release_file("V_KVRIBM.BIN", 1024)},
    {"V_KVRHGC.BIN", release_file("V_KVRHGC.BIN", 900)},
};

}  // namespace install

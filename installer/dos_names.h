#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace install {

// A DOS file name taken apart: the drive it names, if any, and the rest.
struct dos_name {
  std::optional<char> drive;  // upper-case letter; none for the default drive
  std::string path;           // upper-cased, as DOS keeps names
};

// None for a name that DOS would not take for one file: empty, or holding wildcards.
std::optional<dos_name> split_dos_name(std::string_view name);

// Upper-cases the ASCII letters only; other bytes pass unchanged.
std::string upper_case(std::string_view text);

bool equal_ignoring_case(std::string_view left, std::string_view right);

}  // namespace install

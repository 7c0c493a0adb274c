#pragma once

// Test support: words for the command lines that tests hand to the shell.

#include <string>

namespace test_support {

// `text` as one shell word, whatever characters it holds.
inline std::string shell_quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace test_support

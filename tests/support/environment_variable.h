#pragma once

// Test support: an environment variable set (or unset, for no value) while
// the owner lives, and then put back as it was.

#include <stdlib.h>

#include <optional>
#include <string>

namespace test_support {

class environment_variable {
 public:
  environment_variable(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    set(value);
  }
  ~environment_variable() { set(old_); }
  environment_variable(const environment_variable&) = delete;
  environment_variable& operator=(const environment_variable&) = delete;

 private:
  void set(const std::optional<std::string>& value) const {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

  const char* name_;
  std::optional<std::string> old_;
};

}  // namespace test_support

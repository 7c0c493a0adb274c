#pragma once

// Test support: compilations and parsers over in-memory sources.

#include <sstream>
#include <string>

#include "compiler/compilation.h"
#include "language/statements.h"

namespace kvr {

// A whole compilation of `source`, run at construction.
class test_compilation {
 public:
  explicit test_compilation(std::string source, compile_options options = {})
      : in_(std::move(source)), run_(in_, out_, options) {
    generated_ = run_.compile();
  }

  bool generated() const { return generated_; }
  std::string output() const { return out_.str(); }
  std::int64_t errors() { return run_.report().error_count(); }
  std::int64_t warnings() { return run_.report().warning_count(); }
  const definition_state& defs() const { return run_.definitions(); }
  const std::vector<std::uint8_t>& program() const { return run_.program(); }
  std::uint32_t generated_size() const { return run_.generated_size(); }

 private:
  std::istringstream in_;
  std::ostringstream out_;
  compilation run_;
  bool generated_ = false;
};

// The parts of a compilation that statement parsers use, over `source`, with
// the option block at its defaults; tests call parsers directly.
class test_parser {
 public:
  explicit test_parser(std::string source, bool listing = false)
      : in_(std::move(source)),
        source_(in_, out_, listing),
        report_(out_),
        scan_(source_, report_),
        parser_{scan_, report_, defs_} {
    set_defaults(defs_);
  }

  parser& get() { return parser_; }
  scanner& scan() { return scan_; }
  reports& report() { return report_; }
  definition_state& defs() { return defs_; }
  source_listing& source() { return source_; }
  std::string output() const { return out_.str(); }

 private:
  std::istringstream in_;
  std::ostringstream out_;
  source_listing source_;
  reports report_;
  scanner scan_;
  definition_state defs_;
  parser parser_;
};

}  // namespace kvr

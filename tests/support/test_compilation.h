#pragma once

// Test support: compilations and parsers over in-memory sources.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "compiler/compilation.h"
#include "compiler/host_streams.h"
#include "compiler/report_records.h"
#include "language/statements.h"

namespace kvr {

// A whole compilation of `source`, run at construction.
class test_compilation {
 public:
  explicit test_compilation(std::string source, compile_options options = {})
      : text_(std::move(source)), bytes_(text_), run_(bytes_, out_, options) {
    generated_ = run_.compile(program_);
  }

  bool generated() const { return generated_; }
  std::string output() const { return out_.text(); }
  std::int64_t errors() { return run_.report().error_count(); }
  std::int64_t warnings() { return run_.report().warning_count(); }
  const definition_state& defs() const { return run_.definitions(); }
  // The loader followed by the image; empty unless the program was generated.
  const std::vector<std::uint8_t>& program() const { return program_.bytes(); }
  std::uint32_t generated_size() const { return run_.generated_size(); }

 private:
  std::string text_;
  memory_source bytes_;
  string_sink out_;
  program_bytes program_;
  compilation run_;
  bool generated_ = false;
};

// The parts of a compilation that statement parsers use, over `source`, with
// the option block at its defaults; tests call parsers directly.
class test_parser {
 public:
  explicit test_parser(std::string source, bool listing = false)
      : text_(std::move(source)),
        bytes_(text_),
        source_(bytes_, out_, listing),
        report_(out_),
        memory_(report_),
        scan_(source_, report_),
        defs_(memory_),
        parser_{scan_, report_, defs_} {
    set_defaults(defs_);
  }

  parser& get() { return parser_; }
  scanner& scan() { return scan_; }
  reports& report() { return report_; }
  definition_state& defs() { return defs_; }
  source_listing& source() { return source_; }
  std::string output() const { return out_.text(); }

 private:
  std::string text_;
  memory_source bytes_;
  string_sink out_;
  source_listing source_;
  reports report_;
  arena memory_;
  scanner scan_;
  definition_state defs_;
  parser parser_;
};

// A record's keys and texts as the tests compare them.
inline std::vector<std::uint16_t> codes_of(const keystroke_sequence* sequence) {
  if (!sequence) return {};
  return {sequence->keys().begin(), sequence->keys().end()};
}
inline std::optional<std::string> text_of(const stored_text& text) {
  if (!text) return std::nullopt;
  return std::string(text.view());
}

}  // namespace kvr

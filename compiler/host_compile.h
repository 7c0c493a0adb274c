#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "compiler/compile_flow.h"
#include "compiler/host_streams.h"
#include "compiler/source_names.h"
#include "host/output_file.h"

namespace kvr {

// The compile flow's files on the host: the source read in large blocks, the
// menu program gathered in memory and written as its name allows
// (output_file), the system's reasons on `err`.
class host_compile_files final : public compile_host {
 public:
  // `reports` is the stream the reports go to: `out`, or `err` in the editor form.
  host_compile_files(const source_names& names, std::ostream& out, std::ostream& err,
                     std::ostream& reports)
      : names_(names), out_(out), reports_(reports), err_sink_(err) {}

  source_bytes* open_source(file_failure& failure) override;
  bool output_is_source() override { return kvr::output_is_source(names_); }
  program_file* create_program(file_failure& failure) override;
  text_sink& errors() override { return err_sink_; }
  bool flush_texts() override { return out_.flush() && reports_.flush(); }

 private:
  class gathered_program final : public program_file {
   public:
    explicit gathered_program(output_file file) : file_(std::move(file)) {}
    void write(std::span<const std::uint8_t> piece) override { bytes_.write(piece); }
    std::string_view commit() override;

   private:
    output_file file_;
    program_bytes bytes_;
    std::string failure_;
  };

  const source_names& names_;
  std::ostream& out_;
  std::ostream& reports_;
  ostream_sink err_sink_;
  std::optional<file_source> source_;
  std::optional<gathered_program> program_;
  std::string failure_;  // what a file_failure's reason points into
};

}  // namespace kvr

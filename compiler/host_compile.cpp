/*
 * Supplies a compile flow with its opened source and its output program, turning each failure of
 * the host into a reason whose text stays in a member string here, because the flow is handed only
 * a view of it.
 */
#include "compiler/host_compile.h"

#include <cerrno>
#include <cstring>

namespace kvr {

source_bytes* host_compile_files::open_source(file_failure& failure) {
  // Cleared so that an open that fails without setting errno is not explained by an older error.
  errno = 0;
  std::string_view not_a_file;
  if (std::optional<file_source> opened = file_source::open(names_.source, not_a_file)) {
    return &source_.emplace(std::move(*opened));
  }
  if (!not_a_file.empty()) {
    failure_ = "is " + std::string(not_a_file);
    failure = {failure_, {}};
  } else {
    const int error = errno;  // as the failed open left it
    failure_ = error != 0 ? std::strerror(error) : "the system gave no reason";
    failure = {"cannot be opened", failure_};
  }
  return nullptr;
}

program_file* host_compile_files::create_program(file_failure& failure) {
  output_file::opening output = output_file::open(names_.output);
  if (!output.file) {
    failure_ = std::move(output.failure);
    failure = {failure_, {}};
    return nullptr;
  }
  return &program_.emplace(std::move(*output.file));
}

std::string_view host_compile_files::gathered_program::commit() {
  if (auto failure = file_.commit(bytes_.bytes())) {
    failure_ = std::move(*failure);
    return failure_;
  }
  return {};
}

}  // namespace kvr

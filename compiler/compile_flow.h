#pragma once

// One run of the menu compiler from the named source to the finished menu
// program, the same on every platform: the source opened, the program made
// beside the file it replaces, the compilation, the commit, and every message
// about the files on the way. The platform gives the files and the streams.

#include <string_view>

#include "compiler/compilation.h"
#include "image/writer.h"
#include "source/source_bytes.h"
#include "source/text_sink.h"

namespace kvr {

// Why a file cannot be used, in words that follow its name: what befell it
// ("cannot be opened") with the system's reason ("No such file or
// directory"), or, with no reason, what the name is instead of a file ("is a
// folder").
struct file_failure {
  std::string_view what;
  std::string_view reason;
};

// The menu program on its way: written to a file beside its target, put in
// the target's place by `commit`, removed when it goes uncommitted.
class program_file : public program_output {
 public:
  // Empty when the program is in place, else the system's reason.
  virtual std::string_view commit() = 0;
  // The name of the complete program, when the earlier one is gone and the
  // new one could not take its name; else empty.
  virtual std::string_view kept_as() const { return {}; }

 protected:
  ~program_file() = default;
};

// What the flow asks of the platform: the files, and standard error. The
// names are the job's.
class compile_host {
 public:
  // The source, open for reading; nullptr and `failure` when it is no file
  // that can be read (a character device never ends).
  virtual source_bytes* open_source(file_failure& failure) = 0;
  // True when the menu program would replace the source.
  virtual bool output_is_source() = 0;
  // The program's file beside its target; nullptr and `failure` when it cannot be made.
  virtual program_file* create_program(file_failure& failure) = 0;
  // Standard error, where the system's reasons go, a line at a time.
  virtual text_sink& errors() = 0;
  // Hands on every listing line and report so far; false when that failed.
  virtual bool flush_texts() = 0;

 protected:
  ~compile_host() = default;
};

struct compile_job {
  std::string_view program_name;  // before a reason on standard error: "kvr"
  std::string_view source_name;
  std::string_view output_name;
  compile_options options;  // its source_name is the job's
  text_sink& listing;       // the listing and the summary
  text_sink& reports;       // the reports; the same sink as `listing` in the DOS form
};

// Compiles the job's source into its menu program. The exit status:
// exit_generated, exit_not_generated or exit_out_of_memory.
int compile_to(compile_host& host, const compile_job& job);

}  // namespace kvr

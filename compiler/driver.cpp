#include "compiler/driver.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <vector>

#include "compiler/compilation.h"
#include "compiler/host_streams.h"
#include "compiler/image_commands.h"
#include "compiler/output_file.h"
#include "compiler/preview_commands.h"
#include "compiler/source_names.h"

namespace kvr {

namespace {

constexpr std::string_view banner = "KVR menu compiler " PROGRAM_VERSION "\n";
constexpr std::string_view usage =
    "Usage: kvr [-l] [--diagnostics=FORMAT] [SOURCE]\n"
    "       kvr --dump FILE\n"
    "       kvr --decompile FILE [-o OUT.KVR]\n"
    "       kvr --preview [--color=WHEN] FILE\n"
    "       kvr --preview-png DIR FILE\n"
    "       kvr --lsp [--charset=cp437|utf-8]\n"
    "Compiles the menu source SOURCE (SOURCE.KVR when it has no extension)\n"
    "into the menu program SOURCE.COM.\n"
    "  -l, /l       print a listing of the source\n"
    "  --diagnostics=FORMAT\n"
    "               show errors and warnings as 'dos' (the default: the line\n"
    "               and a caret under the place) or as 'gnu' (one line each,\n"
    "               FILE:LINE:COLUMN: error: MESSAGE, as editors read them)\n"
    "  --dump       list the menu program FILE: header, blocks, menus, comments\n"
    "               (for example: kvr --dump LOTUS.COM)\n"
    "  --decompile  write a menu source that compiles back to FILE's menu image,\n"
    "               on standard output or into OUT.KVR\n"
    "               (for example: kvr --decompile LOTUS.COM -o LOTUS.KVR)\n"
    "  --preview    show every menu of FILE (a menu program when its name ends\n"
    "               in .COM, else a menu source, compiled in memory) on the\n"
    "               80 x 25 screen where the driver puts it; --color=WHEN is\n"
    "               auto (colour on a terminal only), always or never\n"
    "  --preview-png  draw the same screens into DIR as NN-LABEL.png (NN.png for\n"
    "               a menu without a label), and all of them in DIR/all.png\n"
    "  --lsp        be a language server for an editor, on standard input and\n"
    "               output; sources are code page 437 or, with --charset=utf-8, UTF-8\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "Without SOURCE the name is asked for.\n"
    "Exit status: 0 menu program written, 1 not written, 10 out of memory.\n"
    "A menu program is replaced only when its successor is complete: a failed\n"
    "or interrupted run leaves the earlier one as it was, and no temporary file.\n"
    "An output that is a device or a FIFO (/dev/null, /dev/stdout) is written\n"
    "through, never replaced; a folder or other non-file is refused. FILE must\n"
    "be a regular file. On a terminal, control bytes from files are shown\n"
    "escaped (^[ for ESC).\n";

struct command_line {
  compile_options options;
  std::optional<std::string> source;
};

// "-x" and "/x" are options, but on this host "/" also begins an absolute
// path: an argument with a second "/" in it is a path, not an option.
bool is_option(const std::string& arg) {
  if (arg.empty()) return false;
  if (arg[0] == '-') return true;
  return arg[0] == '/' && arg.find('/', 1) == std::string::npos;
}

bool is_listing_option(const std::string& arg) {
  return is_option(arg) && arg.size() >= 2 && (arg[1] == 'l' || arg[1] == 'L');
}

command_line read_command_line(std::span<const std::string> args, std::ostream& out) {
  command_line result;
  for (const std::string& arg : args) {
    if (is_listing_option(arg)) {
      result.options.listing_enabled = true;
    } else if (arg == "--diagnostics=dos" || arg == "--diagnostics=gnu") {
      result.options.diagnostics =
          arg.ends_with("gnu") ? diagnostic_format::gnu : diagnostic_format::dos_listing;
    } else if (is_option(arg)) {
      out << "Unknown option " << arg << "\n";
    } else if (!result.source) {
      result.source = arg;
    }
  }
  return result;
}

std::string system_reason(int error) {
  return error != 0 ? std::strerror(error) : "the system gave no reason";
}

std::string prompt_for_source(std::istream& in, std::ostream& out) {
  out << "Source filename [.KVR]: " << std::flush;
  std::string typed;
  std::getline(in, typed);
  return trim_typed_name(typed);
}

int compile_to(const source_names& names, compile_options options, std::ostream& out,
               std::ostream& err) {
  errno = 0;
  std::optional<file_source> source = file_source::open(names.source);
  const int open_error = errno;  // as the failed open left it
  if (!source) {
    out << "Input file " << names.source.string() << " cannot be opened.\n";
    err << "kvr: " << names.source.string()
        << (open_error == EISDIR ? " is a folder"
                                 : " cannot be opened: " + system_reason(open_error))
        << "\n";
    return exit_not_generated;
  }
  if (output_is_source(names)) {
    out << "Output file " << names.output.string() << " is the source file; nothing written.\n";
    return exit_not_generated;
  }
  output_file::opening output = output_file::open(names.output);
  if (!output.file) {
    out << "Output file " << names.output.string() << " cannot be opened.\n";
    err << "kvr: " << names.output.string() << " " << output.failure << "\n";
    return exit_not_generated;
  }
  const std::string source_name = names.source.string();
  options.source_name = source_name;
  ostream_sink sink(out);
  program_bytes program;
  compilation run(*source, sink, options);
  if (run.compile(program)) {
    // A run whose report could not be written fails whole: nothing replaced.
    if (!out.flush()) return exit_not_generated;
    if (auto failure = output.file->commit(program.bytes())) {
      run.report().report_error_plain("Output file %s cannot be written: %s",
                                      {names.output.string(), *failure});
    }
  }
  // Its reports have said so; the temporary file goes with `output`.
  if (run.out_of_memory()) return exit_out_of_memory;
  print_summary(sink, run.report(), run.generated_size());
  return run.report().error_count() == 0 ? exit_generated : exit_not_generated;
}

}  // namespace

int run_kvr(std::span<const std::string> args, std::istream& in, std::ostream& out) {
  for (const std::string& arg : args) {
    if (arg == "--help") {
      out << banner << usage;
      return exit_generated;
    }
    if (arg == "--version") {
      out << banner;
      return exit_generated;
    }
  }
  try {
    if (!args.empty() && args[0] == "--dump") return run_dump(args.subspan(1), out, std::cerr);
    if (!args.empty() && args[0] == "--preview") {
      return run_preview(args.subspan(1), out, std::cerr);
    }
    if (!args.empty() && args[0] == "--preview-png") {
      return run_preview_png(args.subspan(1), out, std::cerr);
    }
    if (!args.empty() && args[0] == "--decompile") {
      return run_decompile(args.subspan(1), out, std::cerr);
    }
    out << banner;
    const command_line command = read_command_line(args, out);
    const std::string given = command.source ? *command.source : prompt_for_source(in, out);
    return compile_to(derive_source_names(given), command.options, out, std::cerr);
  } catch (const std::bad_alloc&) {
    // Every file is closed and every temporary file removed on the way here.
    out << "No more memory available"
        << "Compilation terminated" << std::flush;
    return exit_out_of_memory;
  }
}

}  // namespace kvr

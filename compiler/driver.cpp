/*
 * Carries one command line through to an exit status. run_kvr parses the arguments and stops at
 * once when they cannot be used; otherwise run_command prints a text, compiles, or hands the file
 * to one of the host commands, all on the streams it was given. For a compilation,
 * compile_messages settles which stream takes the listing, the reports and the advice. Paths that
 * print to standard output end in finish_output, which can turn lost output into a failing status.
 * Running out of memory comes back to run_kvr as an exception and has a status of its own.
 */
#include "compiler/driver.h"

#include <unistd.h>

#include <iostream>
#include <new>
#include <vector>

#include "compiler/color_choice.h"
#include "compiler/command_line.h"
#include "compiler/compilation.h"
#include "compiler/host_compile.h"
#include "compiler/host_streams.h"
#include "compiler/image_commands.h"
#include "compiler/preview_commands.h"
#include "compiler/source_names.h"
#include "compiler/try_command.h"
#include "compiler/whole_line_sink.h"
#include "host/closed_output.h"
#include "host/terminal_output.h"

namespace kvr {

namespace {

constexpr std::string_view banner = "KVR menu compiler " PROGRAM_VERSION "\n";
constexpr std::string_view usage =
    "Usage: kvr [OPTION]... [SOURCE]\n"
    "       kvr --dump FILE\n"
    "       kvr --decompile [--charset=SET] [-o OUT.KVR] FILE\n"
    "       kvr --preview [--color=WHEN] FILE\n"
    "       kvr --preview-png DIR FILE\n"
    "       kvr --try [--events SCRIPT] [--mickeys=X,Y] [--color=WHEN] FILE\n"
    "       kvr --lsp [--charset=cp437|utf-8]\n"
    "Compiles the menu source SOURCE (SOURCE.KVR when it has no extension)\n"
    "into the menu program SOURCE.COM.\n"
    "  -l, /l       print a listing of the source\n"
    "  -o, --output=FILE\n"
    "               write the menu program (or the --decompile source) to FILE;\n"
    "               - is standard output for --decompile\n"
    "  --diagnostics=FORMAT\n"
    "               'dos' (the default): the banner, each report under its line\n"
    "               with a caret at the place, and the summary, all on standard\n"
    "               output; 'gnu': only reports, one line each on standard error,\n"
    "               FILE:LINE:COLUMN: error: MESSAGE, as editors read them\n"
    "  --color=WHEN colour the 'gnu' reports and the --preview screens: auto (on\n"
    "               a terminal, unless NO_COLOR is set or TERM=dumb), always, never\n"
    "  --charset=SET  how quoted texts are written in sources: 'cp437' (the\n"
    "               default: bytes as DOS shows them) or 'utf-8' (turned into\n"
    "               code page 437 when compiling, and written by --decompile)\n"
    "  --dump       list the menu program FILE: header, blocks, menus, comments\n"
    "               (for example: kvr --dump LOTUS.COM)\n"
    "  --decompile  write a menu source that compiles back to FILE's menu image,\n"
    "               on standard output or into OUT.KVR\n"
    "               (for example: kvr --decompile LOTUS.COM -o LOTUS.KVR)\n"
    "  --preview    show every menu of FILE (a menu program when its name ends\n"
    "               in .COM, else a menu source, compiled in memory) on the\n"
    "               80 x 25 screen where the driver puts it, in UTF-8 or ASCII\n"
    "               as the locale asks\n"
    "  --preview-png DIR  draw the same screens into DIR as NN-LABEL.png (NN.png\n"
    "               for a menu without a label), and all of them in DIR/all.png\n"
    "  --try        run FILE's menus (a menu program when its name ends in .COM,\n"
    "               else a menu source) as the resident driver would: in the\n"
    "               terminal, its mouse standing for the serial mouse, the\n"
    "               keystrokes the menus type shown below the screen; q or\n"
    "               Ctrl-C leaves\n"
    "  --events=SCRIPT  with --try: play the events of SCRIPT (- for standard\n"
    "               input; move DX DY, press left, release left, buttons\n"
    "               leftright, key A, tick, screen) and print the keystrokes\n"
    "               typed and the screens asked for, with no terminal\n"
    "  --mickeys=X,Y  with --try: the mickeys of one column and of one row of\n"
    "               the pointer's move (default 8,16)\n"
    "  --lsp        be a language server for an editor, on standard input and\n"
    "               output; sources are code page 437 or, with --charset=utf-8, UTF-8\n"
    "  --help, -h, /?  show this help and exit\n"
    "  --version    show the version and exit\n"
    "Options that begin with -- may come anywhere, with their value after = or\n"
    "as the next argument; -- ends the options. Other words that begin with - or\n"
    "/ are the DOS compiler's options: one it does not know is reported and\n"
    "ignored. Without SOURCE the name is asked for.\n"
    "Exit status: 0 menu program written, 1 not written, 2 the command line\n"
    "cannot be used, 10 out of memory. --dump, --decompile and --preview end\n"
    "quietly with 0 when the reader of their output goes away.\n"
    "A menu program is replaced only when its successor is complete: a failed\n"
    "or interrupted run leaves the earlier one as it was, and no temporary file.\n"
    "An output that is a device or a FIFO (/dev/null, /dev/stdout) is written\n"
    "through, never replaced; a folder or other non-file is refused. FILE must\n"
    "be a regular file. On a terminal, control bytes from files are shown\n"
    "escaped (^[ for ESC).\n";

// An input that has ended leaves `typed` empty, which is not an error here: the empty name goes on
// like a typed one and fails later as a source that cannot be opened. The prompt has no newline,
// so it is flushed before the wait for an answer.
std::string prompt_for_source(std::istream& in, std::ostream& out) {
  out << "Source filename [.KVR]: " << std::flush;
  std::string typed;
  std::getline(in, typed);
  return trim_typed_name(typed);
}

// The descriptor behind one of the standard streams; -1 for any other stream.
int descriptor_of(const std::ostream& stream) {
  // The streams are told apart by address, since a std::ostream does not give away its descriptor.
  // A string stream, as the tests pass, therefore gets -1 even when it stands for standard output.
  if (&stream == &std::cout) return STDOUT_FILENO;
  if (&stream == &std::cerr) return STDERR_FILENO;
  return -1;
}

// Whether --color asks to colour `stream`; "auto" looks at its terminal.
bool color_wanted(const command_line& command, const std::ostream& stream) {
  // wants_color may give no answer; that counts as no colour.
  return wants_color(command.color, is_terminal(descriptor_of(stream))).value_or(false);
}

// Where a compilation's texts go. In the DOS form everything that the DOS
// compiler prints goes to standard output, and the system's reason for a
// file failure follows on standard error. In the editor form only a listing
// goes to standard output; reports and failures go to standard error, one
// line each, failures as "kvr: error: ...".
class compile_messages {
 public:
  // The members are initialised in the order of their declaration, and the later ones use the
  // earlier: err_lines_ wraps err_sink_, colored_ reads editor_form_, and own_ takes both
  // err_sink_ and colored_. Keep that order when adding or moving fields. Colour is judged by
  // `err` alone, because that is where the editor form's reports go.
  compile_messages(const command_line& command, std::ostream& out, std::ostream& err)
      : out_(out),
        err_(err),
        out_sink_(out),
        err_sink_(err),
        err_lines_(err_sink_),
        editor_form_(command.diagnostics == diagnostic_format::gnu),
        colored_(editor_form_ && color_wanted(command, err)),
        own_(err_sink_, {diagnostic_format::gnu, "kvr", colored_}) {}

  bool editor_form() const { return editor_form_; }
  bool colored() const { return colored_; }
  std::ostream& listing() { return out_; }
  // Must choose the same stream as report_sink, so that what is written directly and what goes
  // through the sink end up in one place.
  std::ostream& report_stream() { return editor_form_ ? err_ : out_; }
  text_sink& listing_sink() { return out_sink_; }
  text_sink& report_sink() {
    // The two sinks have different types; the cast to their common base lets the conditional yield
    // one reference instead of failing to compile.
    return editor_form_ ? static_cast<text_sink&>(err_lines_) : out_sink_;
  }
  // The DOS form's standard output stays as the DOS compiler's: advice goes to standard error.
  text_sink* advice_sink() { return editor_form_ ? nullptr : &err_lines_; }

  void unknown_option(const std::string& word) {
    if (editor_form_) {
      own_.report_warning_plain("Unknown option %s", {word});
    } else {
      out_ << "Unknown option " << word << "\n";
    }
  }

 private:
  std::ostream& out_;
  std::ostream& err_;
  ostream_sink out_sink_;
  ostream_sink err_sink_;
  whole_line_sink err_lines_;  // each report in one write
  bool editor_form_;
  bool colored_;
  reports own_;  // kvr's own messages in the editor form
};

// The order here is the order on the screen: banner, unknown options, then the prompt for a name
// if none was given. An unknown option is only reported and does not stop the compilation. Only
// the first operand counts, so `kvr a b` compiles a and passes over b.
int compile_command(const command_line& command, std::istream& in, std::ostream& out,
                    std::ostream& err) {
  compile_messages messages(command, out, err);
  if (!messages.editor_form()) out << banner;
  for (const std::string& word : command.unknown_options) messages.unknown_option(word);
  const std::string given =
      command.operands.empty() ? prompt_for_source(in, out) : command.operands.front();
  source_names names = derive_source_names(given);
  // Replaces the derived name exactly as given, with no extension added: `-o build/menus` writes
  // build/menus, not build/menus.COM. The source name stays as derived.
  if (command.output) names.output = *command.output;
  const std::string source_name = names.source.string();
  const std::string output_name = names.output.string();
  host_compile_files files(names, out, err, messages.report_stream());
  // The advice on UTF-8 is asked for only when the command line names no charset, as a user who
  // chose one has already decided. In the editor form advice_sink is null, so there is no sink for
  // advice.
  return compile_to(files, {.program_name = "kvr",
                            .source_name = source_name,
                            .output_name = output_name,
                            .options = {.listing_enabled = command.listing,
                                        .diagnostics = command.diagnostics,
                                        .colored_reports = messages.colored(),
                                        .charset = command.charset,
                                        .utf8_advice = !command.charset_given,
                                        .advice = messages.advice_sink()},
                            .listing = messages.listing_sink(),
                            .reports = messages.report_sink()});
}

// Needs at least one operand, as front() of an empty vector is undefined; the command line has to
// be checked for it before this is called.
int host_command(const command_line& command, std::istream& in, std::ostream& out,
                 std::ostream& err) {
  const std::string& file = command.operands.front();
  const compile_options options{.diagnostics = command.diagnostics, .charset = command.charset};
  switch (command.command) {
    case kvr_command::dump:
      return run_dump(file, out, err);
    case kvr_command::decompile:
      return run_decompile(file, command.output, command.charset, out, err);
    case kvr_command::preview:
      // The preview screens are printed on `out`, so its terminal decides about colour, unlike the
      // compile reports, which look at `err`.
      return run_preview(file, color_wanted(command, out), options, out, err);
    case kvr_command::try_menus:
      return run_try(command, color_wanted(command, out), in, out, err);
    // Only --preview-png should arrive here, and it needs picture_folder to be set. run_command
    // sends every command without a case of its own to this function, so a new kvr_command that
    // gets no case in either switch would be run as --preview-png.
    default:
      return run_preview_png(*command.picture_folder, file, options, out, err);
  }
}

// Standard output must have taken everything; only the commands that print
// what the user reads may lose their reader, whose going away says it has
// read all it wanted (as `kvr --dump X | head -1`).
int finish_output(int status, bool may_lose_reader, std::ostream& out, std::ostream& err) {
  // The flush brings out what is still buffered, and it also fails when an earlier write has
  // already broken the stream. A failing status from the command passes through unchanged when the
  // output is whole.
  if (out.flush()) return status;
  // With `kvr --dump X | head -1` the flush fails because head has left, and the status of the
  // dump stands. A compilation passes false for may_lose_reader, so the same loss turns its 0 into
  // exit_not_generated.
  if (may_lose_reader && reader_went_away(descriptor_of(out))) return status;
  err << "kvr: standard output cannot be written\n";
  return exit_not_generated;
}

// Help, version and compile must get their whole output through; the host commands in the default
// branch may lose their reader.
int run_command(const command_line& command, std::istream& in, std::ostream& out,
                std::ostream& err) {
  switch (command.command) {
    case kvr_command::help:
      out << banner << usage;
      return finish_output(exit_generated, false, out, err);
    case kvr_command::version:
      out << banner;
      return finish_output(exit_generated, false, out, err);
    case kvr_command::compile:
      return finish_output(compile_command(command, in, out, err), false, out, err);
    case kvr_command::lsp:
      // The server lives above the driver; the program's main starts it.
      err << "kvr: --lsp is started only by the kvr program\n";
      // Nothing has been written to `out` on this path, so there is nothing for finish_output to
      // check.
      return exit_usage;
    default:
      return finish_output(host_command(command, in, out, err), true, out, err);
  }
}

}  // namespace

int run_kvr(std::span<const std::string> args, std::istream& in, std::ostream& out,
            std::ostream& err) {
  // Declared outside the try block because the handler reads it. It stays false until the command
  // line has been read, so memory that runs out during the parsing is reported in the DOS form on
  // `out`.
  bool editor_form = false;
  try {
    const command_line command = read_command_line(args);
    // Checked before anything else is printed or asked, so an unusable command line leaves
    // standard output empty and touches no file.
    if (!command.error.empty()) {
      err << "kvr: " << command.error << "\nTry 'kvr --help' for more information.\n";
      return exit_usage;
    }
    editor_form = command.diagnostics == diagnostic_format::gnu;
    return run_command(command, in, out, err);
  } catch (const std::bad_alloc&) {
    // Every file is closed and every temporary file removed on the way here.
    if (editor_form) {
      err << "kvr: error: No more memory available; Compilation terminated\n";
    } else {
      // The exception has skipped finish_output, so the text is flushed here; a failed flush does
      // not change the status.
      out << "No more memory available"
          << "Compilation terminated" << std::flush;
    }
    return exit_out_of_memory;
  }
}

}  // namespace kvr

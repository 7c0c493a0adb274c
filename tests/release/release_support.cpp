/*
 * Runs the release script and disk tools through the shell and reads facts back from sources,
 * images and menu programs. The command helpers end in run_command, which merges both output
 * streams, so a tool's error text reaches the test as part of the result. The parsers work on
 * whole files held in strings: comment_statements takes texts from a source, while program_word
 * reads the 16-bit fields from which the sizes and the printed comment block are found. Paths of
 * the tools and built files come from macros that the build must define.
 */
#include "tests/release/release_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

namespace kvr::release_test {

namespace fs = std::filesystem;

std::vector<fs::path> dos_programs() {
  const std::string compiler_program = KVR_DOS_COMPILER_PROGRAM;
  const std::string install_program = KVR_DOS_INSTALL_PROGRAM;
  const std::string driver_program = KVR_DOS_DRIVER_PROGRAM;
  // The install program's path decides for all three: when it is empty the list is empty,
  // otherwise all three paths are returned.
  if (install_program.empty()) return {};
  return {compiler_program, install_program, driver_program};
}

fs::path example_source(std::string_view alias) {
  return fs::path(KVR_EXAMPLE_FOLDER) / (std::string(alias) + ".KVR");
}

fs::path built_menu_program(std::string_view alias) {
  return fs::path(KVR_MENU_FOLDER) / ("M_" + std::string(alias) + ".COM");
}

command_run run_command(const std::string& command_line) {
  command_run run;
  // The parentheses make the redirections cover the whole command line, even one of several
  // commands. Input from /dev/null gives a program that asks a question end of file instead of a
  // wait.
  FILE* pipe = popen(("(" + command_line + ") </dev/null 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, n);
  const int status = pclose(pipe);
  // pclose returns a wait status, not an exit code, so it has to be unpacked; a failed pclose or
  // an abnormal end gives -1.
  run.status = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string standin_contents(std::string_view name) {
  // The name makes each file's contents distinct. The line end and the final 0x1A, DOS's
  // end-of-file mark, expose a copy that treats the file as text.
  return "stand-in for " + std::string(name) + "\r\n\x1A";
}

void put_standin_files(const fs::path& folder, std::size_t count) {
  // A count above the length of outside_files is cut to that length.
  for (std::size_t i = 0; i < count && i < outside_files.size(); ++i) {
    write_file(folder / outside_files[i], standin_contents(outside_files[i]));
  }
}

command_run run_release_script(const std::string& outside_folder,
                               const std::string& environment_folder, const fs::path& release) {
  std::string aliases;
  for (std::string_view alias : example_aliases) {
    // Joins with commas and no leading one: "LOTUS,MP80,PE" and so on.
    aliases += (aliases.empty() ? "" : ",") + std::string(alias);
  }
  // Unsetting the variable matters: an inherited value would otherwise reach the script in tests
  // that want no folder named.
  const std::string environment =
      environment_folder.empty()
          ? "env -u KVR_OUTSIDE_FILES "
          : "env KVR_OUTSIDE_FILES=" + shell_quoted(environment_folder) + " ";
  std::string programs;
  for (const fs::path& program : dos_programs()) {
    programs += (programs.empty() ? "" : ",") + program.string();
  }
  // CMake needs the -D definitions ahead of -P, or the script would run without them.
  return run_command(
      environment + shell_quoted(KVR_CMAKE) + " -DMENU_FOLDER=" + shell_quoted(KVR_MENU_FOLDER) +
      " -DALIASES=" + aliases + " -DPROGRAMS=" + shell_quoted(programs) + " -DOUTSIDE_FOLDER=" +
      shell_quoted(outside_folder) + " -DRELEASE_FOLDER=" + shell_quoted(release.string()) +
      " -DIMAGE_TOOL=" + shell_quoted(KVR_IMAGE_TOOL) + " -P " + shell_quoted(KVR_RELEASE_SCRIPT));
}

command_run run_mtools(const std::string& command_line) {
  return run_command("env HOME=/dev/null MTOOLSRC=/dev/null LC_ALL=C " + command_line);
}

std::vector<std::string> image_file_names(const fs::path& image) {
  // Bare listing: one "::/NAME.EXT" line per entry.
  const command_run listing = run_mtools("mdir -b -a -i " + shell_quoted(image.string()) + " ::");
  std::vector<std::string> names;
  std::istringstream lines(listing.output);
  for (std::string line; std::getline(lines, line);) {
    // "::/KVR.EXE" becomes "KVR.EXE". Other lines, such as an mdir error, are kept with a mark so
    // that they spoil the comparison and show up in the test's message.
    names.push_back(line.rfind("::/", 0) == 0 ? line.substr(3) : "unexpected: " + line);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string image_label(const fs::path& image) {
  return run_mtools("mlabel -s -i " + shell_quoted(image.string()) + " ::").output;
}

std::string image_file(const fs::path& image, std::string_view name) {
  return run_mtools("mtype -i " + shell_quoted(image.string()) + " ::" + std::string(name)).output;
}

command_run check_image(const fs::path& image) {
  // The sbin folders, where fsck.fat is often installed, may be absent from an ordinary user's
  // PATH.
  return run_command("PATH=\"$PATH:/usr/sbin:/sbin\" fsck.fat -n " + shell_quoted(image.string()));
}

namespace {

// The line without its ";" comment; quoted text may hold a ";".
std::string without_line_comment(const std::string& line) {
  // Holds the quote character that opened the current text, or 0 outside one. A different quote
  // inside the text does not close it.
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == quote) quote = 0;  // a doubled quote closes and reopens: same result
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      return line.substr(0, i);
    }
  }
  return line;
}

std::string single_quotes(std::string text, char quote) {
  const std::string doubled(2, quote);
  // Searching on from at + 1 steps over the quote just kept, so four quotes in a row become two
  // and not one.
  for (std::size_t at = text.find(doubled); at != std::string::npos;
       at = text.find(doubled, at + 1)) {
    text.erase(at, 1);
  }
  return text;
}

}  // namespace

std::vector<std::string> comment_statements(const std::string& source) {
  std::string code;
  std::size_t start = 0;
  while (start < source.size()) {
    // A last line without a newline makes find return npos, which min turns into the end of the
    // source.
    const std::size_t end = std::min(source.find('\n', start), source.size());
    code += without_line_comment(source.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  // Group 1 holds a single-quoted text and group 2 a double-quoted one. White space may run over
  // line ends, but the text itself may not. For comment('it''s') group 1 is it''s, which
  // single_quotes turns into it's.
  static const std::regex statement(
      R"re(\bcomment\s*\(\s*(?:'((?:[^'\n]|'')*)'|"((?:[^"\n]|"")*)"))re", std::regex::icase);
  std::vector<std::string> texts;
  for (auto match = std::sregex_iterator(code.begin(), code.end(), statement);
       match != std::sregex_iterator(); ++match) {
    // An empty text still counts as matched, so testing the group's length instead would pick the
    // wrong one.
    texts.push_back((*match)[1].matched ? single_quotes((*match)[1], '\'')
                                        : single_quotes((*match)[2], '"'));
  }
  return texts;
}

std::uint16_t program_word(const std::string& program, std::size_t file_offset) {
  if (file_offset + 2 > program.size()) return 0;
  // The low byte comes first: 0x34 0x12 reads as 0x1234. Going through uint8_t stops bytes from
  // 0x80 up from being sign-extended over the other half.
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(program[file_offset]) |
                                    static_cast<std::uint8_t>(program[file_offset + 1]) << 8);
}

std::uint16_t max_menu_cells(const std::string& program) {
  return program_word(program, image_format::program_max_menu_cells);
}

std::uint16_t total_size(const std::string& program) {
  return program_word(program, image_format::program_total_size);
}

std::vector<std::string> printed_comment_lines(const std::string& program) {
  // The stored offset counts from the start of the image, which follows the loader, so
  // loader_length is added again to get a file position.
  const std::size_t start =
      loader_length + program_word(program, loader_length + image_format::comment_offset_offset);
  const std::size_t dollar = program.find('$', start);
  std::vector<std::string> lines;
  if (start >= program.size() || dollar == std::string::npos) return lines;
  const std::string block = program.substr(start, dollar - start);
  for (std::size_t from = 0; from < block.size();) {
    // "A\r\nB" gives A and B; "A\r\n" gives A alone, with no empty line after it.
    const std::size_t end = block.find("\r\n", from);
    if (end == std::string::npos) {
      lines.push_back(block.substr(from));
      break;
    }
    lines.push_back(block.substr(from, end - from));
    from = end + 2;
  }
  return lines;
}

}  // namespace kvr::release_test

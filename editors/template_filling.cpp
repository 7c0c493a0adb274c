/*
 * Turns a template file into an output file by replacing its @NAME@ placeholders.
 * write_filled_template() reads, fills and writes in that order, so a template that cannot be read
 * or filled leaves the output untouched. The helpers report failure by throwing, and it is caught
 * there, printed and turned into exit status 1.
 */
#include "editors/template_filling.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <system_error>

namespace editor_files {

namespace {

// The length of the placeholder name at the start of `text` (capital letters
// and "_", closed by "@"); 0 when none stands there.
std::size_t placeholder_length(std::string_view text) {
  std::size_t length = 0;
  while (length < text.size() &&
         ((text[length] >= 'A' && text[length] <= 'Z') || text[length] == '_')) {
    ++length;
  }
  // "NAME@ x" gives 4; "NAME x", which lacks the closing "@", gives 0.
  return length > 0 && length < text.size() && text[length] == '@' ? length : 0;
}

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) throw std::runtime_error("cannot open it");
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot read it");
  return text;
}

// Written beside the output and renamed into place, so that a failed run
// leaves no output that a build would take as made.
void write_whole(const std::filesystem::path& path, const std::string& text) {
  const std::filesystem::path part = path.string() + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the test, because buffered bytes may fail to reach the file only now.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(part, ignored);
      throw std::runtime_error("cannot write " + part.string());
    }
  }
  std::filesystem::rename(part, path);
}

}  // namespace

std::string fill_template(std::string_view text, const template_values& values) {
  std::string filled;
  std::set<std::string, std::less<>> used;
  std::size_t from = 0;
  for (std::size_t at = text.find('@'); at != std::string_view::npos; at = text.find('@', at + 1)) {
    const std::size_t length = placeholder_length(text.substr(at + 1));
    // `from` stays put, so an "@" that opens no placeholder is copied with the text around it.
    if (length == 0) continue;
    const std::string_view name = text.substr(at + 1, length);
    const auto value = values.find(name);
    if (value == values.end()) {
      throw std::runtime_error("the template's placeholder @" + std::string(name) +
                               "@ has no value");
    }
    filled.append(text.substr(from, at - from)).append(value->second);
    used.emplace(name);
    // In "a@NAME@b", `at` is 1 and `length` 4, so `from` becomes 7, the index of "b". `at` goes to
    // the closing "@" at 6 and the search resumes at 7, so that "@" cannot open another
    // placeholder. Inserted values are not searched.
    from = at + length + 2;
    at = from - 1;
  }
  filled.append(text.substr(from));
  for (const auto& [name, value] : values) {
    if (!used.contains(name)) {
      throw std::runtime_error("the template has no placeholder @" + name + "@");
    }
  }
  return filled;
}

int write_filled_template(int argc, char** argv, const template_values& values) {
  if (argc != 3) {
    std::cerr << "usage: " << (argc > 0 ? argv[0] : "maker") << " TEMPLATE OUTPUT\n";
    // Status 2 marks a wrong call, 1 a failure during the work.
    return 2;
  }
  try {
    write_whole(argv[2], fill_template(read_whole(argv[1]), values));
  } catch (const std::exception& failure) {
    std::cerr << argv[0] << ": " << argv[1] << ": " << failure.what() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace editor_files

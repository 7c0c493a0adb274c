// Writes the sources on which bench/same_output.sh compares two builds of
// kvr: generated valid sources, the benchmark's shapes at small sizes,
// sources whose tricky bytes straddle the host's 128 KB read blocks, quoted
// texts in UTF-8, and mutations of every source named on the command line.
// The same arguments always give the same files.
//
// Usage: kvr_output_corpus FOLDER [SEED_SOURCE...]
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/pathological_sources.h"
#include "tests/support/files.h"
#include "tests/support/source_generator.h"

namespace {

namespace fs = std::filesystem;
using kvr::bench::comment_lines;

// What the host reads at once (compiler/host_streams.cpp).
constexpr std::size_t host_block = 128 * 1024;

class corpus {
 public:
  explicit corpus(fs::path folder) : folder_(std::move(folder)) {}
  void add(const std::string& name, std::string_view text) {
    test_support::write_file(folder_ / (name + ".KVR"), text);
    ++count_;
  }
  int count() const { return count_; }

 private:
  fs::path folder_;
  int count_ = 0;
};

void add_generated(corpus& out) {
  test_support::source_generator small(7);
  for (int i = 0; i < 400; ++i) out.add("generated-" + std::to_string(i), small.next());
  test_support::source_generator large(23, 60);
  for (int i = 0; i < 60; ++i) out.add("generated-large-" + std::to_string(i), large.next());
}

void add_shapes(corpus& out) {
  using namespace kvr::bench;
  out.add("shape-definitions", many_definitions(6000));
  out.add("shape-comments", comment_lines(6000));
  out.add("shape-long-line", one_long_line(3000));
  out.add("shape-labels", many_labels(300));
  out.add("shape-nested-group", nested_skipped_group(500));
  out.add("shape-unclosed-group", unclosed_skipped_group(300));
  out.add("shape-wide-menus", wide_menus(30));
  out.add("shape-sequences", many_sequences(300));
  out.add("shape-menu-items", many_menu_items(300));
  out.add("shape-small", small_program());
  // Large enough to span several read blocks and grow every look-up table.
  out.add("shape-definitions-large", many_definitions(600000));
  out.add("shape-labels-large", many_labels(20000));
  out.add("shape-sequences-large", many_sequences(20000));
}

// `tricky` placed so that its byte `at` is the first byte of a read block,
// amid comment lines, with a program around it that compiles.
std::string across_block(std::string_view tricky, std::size_t at, std::size_t block) {
  std::string text = "c: cursor (up ([up]))\n";
  const std::size_t start = block - at;
  while (text.size() < start) text += "; filler comment line\n";
  text.resize(start, ' ');
  text.back() = '\n';
  text += tricky;
  text += "\nmouse (cursor (c))\nb: button (keys ('x'))\nmouse (left (b))\n";
  return text;
}

void add_block_edges(corpus& out) {
  const std::string long_name(300, 'n');
  const std::vector<std::pair<std::string, std::string>> tricks = {
      {"crlf", "b1: button (keys ([enter]))\r\nb2: button (keys ('y'))\r\n"},
      {"lone-cr", "b1: button\r(keys ('a\rb'))\r\n"},
      {"long-line", "comment ('" + std::string(270, 'q') + "')\n"},
      {"long-name", long_name + ": button (keys ('z'))\n"},
      {"quote-open", "comment ('open quote\nstill open') b9: button (keys ('q'))\n"},
      {"doubled-quote", "comment ('it''s ''quoted''')\n"},
      {"comment", "b1: button (keys ('x')) ; a comment ( with 'quotes\n"},
      {"end-of-file", "b1: button (keys ('x'))\x1A garbage ( after the end\n"},
      {"nul", std::string("b1: button (keys ('x") + '\0' + "y'))\n"},
      {"high-bytes", "b1: button (keys ('\xE9t\xE9')) \xC9\x80\xFF\n"},
      {"exact-254", std::string(254, ';') + "\n"},
      {"exact-255", "; " + std::string(253, 'x') + "\n"},
  };
  for (const auto& [name, tricky] : tricks) {
    for (std::size_t at = 0; at <= 4; ++at) {
      out.add("edge-" + name + "-" + std::to_string(at), across_block(tricky, at, host_block));
    }
    out.add("edge-" + name + "-second", across_block(tricky, 1, 2 * host_block));
  }
  // A source that ends exactly at a block's end, with and without a line end.
  std::string exact = comment_lines(host_block);
  exact.resize(host_block - 1);
  out.add("edge-exact-block", exact + "\n");
  out.add("edge-exact-block-unended", exact + ";");
}

// Quoted texts in UTF-8, for the runs with --charset=utf-8: characters of
// two to four bytes, some that code page 437 lacks, bytes that are no UTF-8,
// and texts that reach the length limit on either side of such a character.
void add_utf8_texts(corpus& out) {
  const std::string e_acute = "\xC3\xA9";
  const std::vector<std::string> texts = {
      "Caf" + e_acute + " au lait",
      "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \xE2\x98\xBA",
      "It''s " + e_acute + "''" + e_acute,
      "price \xE2\x82\xAC 5",
      "\xF0\x9F\x98\x80 smile",
      "broken \xC3 byte",
      "lone \x82 continuation",
      std::string(79, 'a') + e_acute + "b",
      std::string(80, 'a') + e_acute,
      std::string(78, 'a') + e_acute + e_acute + e_acute,
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string& text = texts[i];
    out.add("utf8-" + std::to_string(i),
            "m: menu (title ('" + text + "') item ('" + text + "', keys ('" + text +
                "' [enter])))\nb: button (menu (m))\nmouse (left (b))\n");
  }
}

// A few deterministic edits of `text`, each of the kind that trips a parser:
// a byte replaced by one the reader or the scanner treats specially, a span
// cut out or doubled, the end cut off.
std::vector<std::string> mutations(const std::string& text, std::uint64_t seed) {
  static constexpr char special_bytes[] = "\0\r\n\x1A;'\"()[]:,&\x80\xFF \tAz9";
  constexpr std::string_view special(special_bytes, sizeof special_bytes - 1);
  std::mt19937_64 random(seed);
  std::vector<std::string> result;
  if (text.empty()) return result;
  const auto place = [&] { return static_cast<std::size_t>(random() % text.size()); };
  for (int i = 0; i < 3; ++i) {
    std::string replaced = text;
    for (int k = 0; k < 1 + i * 2; ++k) replaced[place()] = special[random() % special.size()];
    result.push_back(replaced);
  }
  const std::size_t from = place();
  const std::size_t length = 1 + random() % 40;
  std::string cut = text;
  cut.erase(from, length);
  result.push_back(cut);
  std::string doubled = text;
  doubled.insert(from, text.substr(from, length));
  result.push_back(doubled);
  result.push_back(text.substr(0, place()));
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: kvr_output_corpus FOLDER [SEED_SOURCE...]\n";
    return 2;
  }
  corpus out(argv[1]);
  add_generated(out);
  add_shapes(out);
  add_block_edges(out);
  add_utf8_texts(out);
  for (int i = 2; i < argc; ++i) {
    const std::string text = test_support::read_file(argv[i]);
    const std::vector<std::string> edits = mutations(text, static_cast<std::uint64_t>(i));
    for (std::size_t k = 0; k < edits.size(); ++k) {
      out.add("mutated-" + std::to_string(i) + "-" + std::to_string(k), edits[k]);
    }
  }
  std::cout << out.count() << "\n";
  return 0;
}

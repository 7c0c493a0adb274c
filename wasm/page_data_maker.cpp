// Build-time maker of the playground's data script: the browser module, the
// console font's glyphs for the 256 code page 437 bytes and the example
// sources, each in base64, and the character each code page 437 byte shows,
// as one global object that a <script> tag loads.
// A script rather than files to fetch, so that the page works from file://.
//
//   page_data_maker OUT.js MODULE.wasm EXAMPLE.KVR...

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "language/code_page_437_unicode.h"
#include "preview/console_font.h"

namespace {

std::string base64(const std::vector<unsigned char>& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned value = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) text += digits[value >> shift & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const unsigned value = bytes[i] << 16 | (two ? bytes[i + 1] << 8 : 0);
    text += digits[value >> 18 & 63];
    text += digits[value >> 12 & 63];
    text += two ? digits[value >> 6 & 63] : '=';
    text += '=';
  }
  return text;
}

bool read_file(const std::string& path, std::vector<unsigned char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad() && in.is_open();
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: page_data_maker OUT.js MODULE.wasm EXAMPLE...\n";
    return 2;
  }
  std::vector<unsigned char> module;
  if (!read_file(argv[2], module)) {
    std::cerr << argv[2] << ": cannot be read\n";
    return 1;
  }
  std::vector<unsigned char> glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    const kvr::glyph& shape = kvr::glyph_of(static_cast<std::uint8_t>(byte));
    glyphs.insert(glyphs.end(), shape.begin(), shape.end());
  }
  std::string script =
      "// Made by the build (wasm/page_data_maker.cpp): the module, the glyphs, the examples.\n"
      "var kvrPageData = {\n  module: '" +
      base64(module) + "',\n  glyphs: '" + base64(glyphs) + "',\n  cp437: [";
  for (const std::string_view character : kvr::code_page_437) {
    script += '\'';
    for (const char c : character) {
      if (c == '\'' || c == '\\') script += '\\';
      script += c;
    }
    script += "',";
  }
  script += "],\n  examples: [\n";
  for (int i = 3; i < argc; ++i) {
    std::vector<unsigned char> source;
    if (!read_file(argv[i], source)) {
      std::cerr << argv[i] << ": cannot be read\n";
      return 1;
    }
    script += "    {name: '" + base_name(argv[i]) + "', bytes: '" + base64(source) + "'},\n";
  }
  script += "  ],\n};\n";
  const std::string temporary = std::string(argv[1]) + ".new";
  std::ofstream out(temporary, std::ios::binary);
  out << script;
  out.close();
  if (!out || std::rename(temporary.c_str(), argv[1]) != 0) {
    std::cerr << argv[1] << ": cannot be written\n";
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}

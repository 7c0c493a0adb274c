// Build-time tool: turns an 8 x 16 Linux console font (PSF1 or PSF2, usually
// gzip-compressed, with a Unicode table) into the C++ source of the glyph
// table for the 256 code page 437 bytes, so that kvr needs no font file when
// it runs. A byte whose character the font lacks gets the font's replacement
// glyph (the one it lists for U+FFFD, else for "?").
//
// Usage: font_table_maker FONT.psf.gz OUTPUT.cpp

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "image/code_page_437.h"
#include "preview/console_font.h"

namespace {

using kvr::glyph;
using kvr::glyph_height;

// The map's values index `glyphs`. The table readers stop at the last glyph, so each stored index
// is in range.
struct console_font {
  std::vector<glyph> glyphs;
  std::unordered_map<char32_t, std::size_t> glyph_of_character;  // first glyph listed wins
};

std::optional<std::vector<std::uint8_t>> read_gzip_file(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");  // reads plain files as they are
  if (file == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 65536> chunk;
  int count = 0;
  // gzread gives 0 at the end and a negative count on an error. Both end the loop, so the sign is
  // looked at afterwards, and the file is closed either way.
  while ((count = gzread(file, chunk.data(), chunk.size())) > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + count);
  }
  const bool failed = count < 0;
  gzclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

std::uint32_t word32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // The low byte comes first: 72 B5 4A 86 gives 0x864AB572. The top byte is widened to unsigned
  // before the shift, since a byte of 0x80 or more shifted by 24 would overflow int. The caller
  // makes sure that at + 3 is inside the data.
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// Decodes one UTF-8 character; advances `at`.
template <typename Bytes>
char32_t next_utf8(const Bytes& bytes, std::size_t& at) {
  const auto lead = static_cast<std::uint8_t>(bytes[at++]);
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  // The mask keeps the lead byte's payload bits. For C3 A9, `more` is 1 and the mask 0x1F, and 3
  // << 6 | 0x29 gives U+00E9. Input that ends early gives what was read so far.
  char32_t character = more == 0 ? lead : lead & (0x3F >> more);
  for (; more > 0 && at < bytes.size(); --more) {
    character = character << 6 | (static_cast<std::uint8_t>(bytes[at++]) & 0x3F);
  }
  return character;
}

bool read_glyphs(const std::vector<std::uint8_t>& bytes, std::size_t start, std::size_t count,
                 std::size_t size, console_font& font) {
  // A row is one byte, so 16 bytes per glyph also means 16 rows. The bound is checked before
  // anything is copied. With `start` 4, glyph 65 is read from byte 1044 on.
  if (size != glyph_height || start + count * size > bytes.size()) return false;
  font.glyphs.resize(count);
  for (std::size_t g = 0; g < count; ++g) {
    for (int row = 0; row < glyph_height; ++row)
      font.glyphs[g][row] = bytes[start + g * size + row];
  }
  return true;
}

// PSF1 table: per glyph, 16-bit characters; FFFE starts a sequence of
// combining characters (skipped), FFFF ends the glyph's entry.
void read_psf1_table(const std::vector<std::uint8_t>& bytes, std::size_t at, console_font& font) {
  std::size_t glyph = 0;
  bool in_sequence = false;
  // Values are two bytes, low one first; a lone last byte is ignored. The entry 0041 0391 FFFE
  // 0041 0301 FFFF gives the glyph to 0041 and 0391 and skips the rest.
  for (; at + 1 < bytes.size() && glyph < font.glyphs.size(); at += 2) {
    const char32_t value = bytes[at] | bytes[at + 1] << 8;
    if (value == 0xFFFF) {
      ++glyph;
      in_sequence = false;
    } else if (value == 0xFFFE) {
      in_sequence = true;
    } else if (!in_sequence) {
      font.glyph_of_character.emplace(value, glyph);
    }
  }
}

// PSF2 table: the same in UTF-8, with the bytes FE and FF as the markers.
void read_psf2_table(const std::vector<std::uint8_t>& bytes, std::size_t at, console_font& font) {
  std::size_t glyph = 0;
  bool in_sequence = false;
  while (at < bytes.size() && glyph < font.glyphs.size()) {
    // FE and FF never occur in UTF-8, so they can be tested before decoding.
    if (bytes[at] == 0xFF) {
      ++glyph;
      in_sequence = false;
      ++at;
    } else if (bytes[at] == 0xFE) {
      in_sequence = true;
      ++at;
    } else {
      // Characters inside a sequence are decoded too, because that is what moves `at` on.
      const char32_t character = next_utf8(bytes, at);
      if (!in_sequence) font.glyph_of_character.emplace(character, glyph);
    }
  }
}

std::optional<console_font> parse_font(const std::vector<std::uint8_t>& bytes) {
  console_font font;
  if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
    // The header is 4 bytes, with flags in byte 2 and the glyph size in byte 3. For 256 glyphs of
    // 16 bytes the table starts at 4 + 4096 = 4100.
    const std::size_t count = (bytes[2] & 0x01) ? 512 : 256;
    if (!read_glyphs(bytes, 4, count, bytes[3], font)) return std::nullopt;
    if (bytes[2] & 0x02) read_psf1_table(bytes, 4 + count * bytes[3], font);
    return font;
  }
  if (bytes.size() >= 32 && word32(bytes, 0) == 0x864AB572) {
    const std::size_t header = word32(bytes, 8), count = word32(bytes, 16);
    const std::size_t size = word32(bytes, 20), width = word32(bytes, 28);
    // A count larger than the file is refused before it is multiplied by the size.
    if (width != kvr::glyph_width || count > bytes.size() ||
        !read_glyphs(bytes, header, count, size, font)) {
      return std::nullopt;
    }
    // A font without the table flag still parses, with an empty map; main refuses it.
    if (word32(bytes, 12) & 0x01) read_psf2_table(bytes, header + count * size, font);
    return font;
  }
  return std::nullopt;
}

std::optional<std::size_t> replacement_glyph(const console_font& font) {
  for (const char32_t character : {U'\uFFFD', U'?'}) {
    if (auto found = font.glyph_of_character.find(character);
        found != font.glyph_of_character.end()) {
      return found->second;
    }
  }
  return std::nullopt;
}

std::string glyph_text(const glyph& rows) {
  // The outer brace is for std::array, the inner one for the plain array inside it.
  std::string text = "{{";
  for (int row = 0; row < glyph_height; ++row) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", rows[row]);
    text += hex;
    text += row + 1 < glyph_height ? ", " : "}}";
  }
  return text;
}

void write_table(std::ostream& out, const console_font& font, std::size_t replacement,
                 const std::string& font_path) {
  out << "// Generated by preview/font_table_maker from\n// " << font_path << ".\n"
      << "#include \"preview/console_font.h\"\n\nnamespace kvr {\n\nnamespace {\n\n"
      << "constexpr std::array<glyph, 256> glyphs = {{\n";
  for (std::size_t byte = 0; byte < 256; ++byte) {
    std::size_t at = 0;
    // Each code page entry is UTF-8 text, and its first character is looked up.
    auto found = font.glyph_of_character.find(next_utf8(kvr::code_page_437[byte], at));
    const bool missing = found == font.glyph_of_character.end();
    out << "    " << glyph_text(font.glyphs[missing ? replacement : found->second]) << ",  // "
        << std::hex << byte << std::dec << (missing ? " (not in the font)" : "") << "\n";
  }
  out << "}};\n\nconstexpr glyph replacement = " << glyph_text(font.glyphs[replacement])
      << ";\n\n}  // namespace\n\n"
      << "const glyph& glyph_of(std::uint8_t byte) { return glyphs[byte]; }\n\n"
      << "const glyph& replacement_glyph() { return replacement; }\n\n}  // namespace kvr\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Usage: font_table_maker FONT.psf.gz OUTPUT.cpp\n";
    return 1;
  }
  const std::string font_path = argv[1];
  const auto bytes = read_gzip_file(font_path);
  if (!bytes) {
    std::cerr << font_path << ": cannot be read\n";
    return 1;
  }
  const auto font = parse_font(*bytes);
  if (!font) {
    std::cerr << font_path << ": not an 8 x 16 PSF console font\n";
    return 1;
  }
  const auto replacement = replacement_glyph(*font);
  if (font->glyph_of_character.empty() || !replacement) {
    std::cerr << font_path << ": the font has no Unicode table with a replacement character\n";
    return 1;
  }
  // The output is opened only after the font has passed the checks above, so a bad font leaves an
  // earlier output file as it was.
  std::ofstream out(argv[2], std::ios::binary);
  write_table(out, *font, *replacement, font_path);
  // close() writes out what is still buffered, so a full disk shows up in the test below. The
  // partial file is then removed, or a later build could take it for a finished one.
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot be written\n";
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}

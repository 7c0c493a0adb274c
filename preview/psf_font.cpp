/*
 * Turns the bytes of a PSF1 or PSF2 font into glyph rows and a map from character to glyph index.
 * parse_psf_font picks the format by the first bytes, then has the glyphs read before the Unicode
 * table, because the table readers stop at the number of glyphs stored. The lookups use the map
 * alone, so in a font without a table they find nothing.
 */
#include "preview/psf_font.h"

namespace kvr {

namespace {

// Little-endian; the caller makes sure that four bytes exist at `at`. The top byte is widened to
// unsigned before its shift, since an int could run into its sign bit.
std::uint32_t word32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}

// Decodes one UTF-8 character; advances `at`.
template <typename Bytes>
char32_t next_utf8(const Bytes& bytes, std::size_t& at) {
  const auto lead = static_cast<std::uint8_t>(bytes[at++]);
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  // The mask drops the length bits of the lead byte. For E2 94 80, two bytes follow, E2 & 0x0F is
  // 2, and the loop makes 0x94 and then 0x2500. Text that ends early yields the bits gathered so
  // far.
  char32_t character = more == 0 ? lead : lead & (0x3F >> more);
  for (; more > 0 && at < bytes.size(); --more) {
    character = character << 6 | (static_cast<std::uint8_t>(bytes[at++]) & 0x3F);
  }
  return character;
}

bool read_glyphs(std::span<const std::uint8_t> bytes, std::size_t start, std::size_t count,
                 std::size_t size, psf_font& font) {
  // The size test comes first, so the product is at most 16 times the count.
  if (size != glyph_height || start + count * size > bytes.size()) return false;
  font.glyphs.resize(count);
  for (std::size_t g = 0; g < count; ++g) {
    for (int row = 0; row < glyph_height; ++row) {
      font.glyphs[g][row] = bytes[start + g * size + row];
    }
  }
  return true;
}

// PSF1 table: per glyph, 16-bit characters; FFFE starts a sequence of
// combining characters (skipped), FFFF ends the glyph's entry.
void read_psf1_table(std::span<const std::uint8_t> bytes, std::size_t at, psf_font& font) {
  std::size_t glyph = 0;
  bool in_sequence = false;
  for (; at + 1 < bytes.size() && glyph < font.glyphs.size(); at += 2) {
    const char32_t value = bytes[at] | bytes[at + 1] << 8;
    if (value == 0xFFFF) {
      ++glyph;
      in_sequence = false;
    } else if (value == 0xFFFE) {
      in_sequence = true;
    } else if (!in_sequence) {
      // emplace leaves an existing entry alone, which is what lets the first glyph win.
      font.glyph_of_character.emplace(value, glyph);
    }
  }
}

// PSF2 table: the same in UTF-8, with the bytes FE and FF as the markers.
void read_psf2_table(std::span<const std::uint8_t> bytes, std::size_t at, psf_font& font) {
  std::size_t glyph = 0;
  bool in_sequence = false;
  while (at < bytes.size() && glyph < font.glyphs.size()) {
    if (bytes[at] == 0xFF) {
      ++glyph;
      in_sequence = false;
      ++at;
    } else if (bytes[at] == 0xFE) {
      in_sequence = true;
      ++at;
    } else {
      // Decoded inside a sequence too, so that `at` moves past the whole character.
      const char32_t character = next_utf8(bytes, at);
      if (!in_sequence) font.glyph_of_character.emplace(character, glyph);
    }
  }
}

}  // namespace

std::optional<psf_font> parse_psf_font(std::span<const std::uint8_t> bytes) {
  psf_font font;
  if (bytes.size() >= 4 && bytes[0] == 0x36 && bytes[1] == 0x04) {
    const std::size_t count = (bytes[2] & 0x01) ? 512 : 256;
    if (!read_glyphs(bytes, 4, count, bytes[3], font)) return std::nullopt;
    if (bytes[2] & 0x02) read_psf1_table(bytes, 4 + count * bytes[3], font);
    return font;
  }
  if (bytes.size() >= 32 && word32(bytes, 0) == 0x864AB572) {
    const std::size_t header = word32(bytes, 8), count = word32(bytes, 16);
    const std::size_t size = word32(bytes, 20), width = word32(bytes, 28);
    // The count is held to the file's length before read_glyphs multiplies it.
    if (width != kvr::glyph_width || count > bytes.size() ||
        !read_glyphs(bytes, header, count, size, font)) {
      return std::nullopt;
    }
    if (word32(bytes, 12) & 0x01) read_psf2_table(bytes, header + count * size, font);
    return font;
  }
  return std::nullopt;
}

std::optional<std::size_t> replacement_glyph_index(const psf_font& font) {
  for (const char32_t character : {U'\uFFFD', U'?'}) {
    if (auto found = font.glyph_of_character.find(character);
        found != font.glyph_of_character.end()) {
      return found->second;
    }
  }
  return std::nullopt;
}

char32_t first_utf8_character(std::string_view text) {
  std::size_t at = 0;
  return text.empty() ? 0 : next_utf8(text, at);
}

std::optional<std::size_t> glyph_index_of(const psf_font& font, char32_t character) {
  const auto found = font.glyph_of_character.find(character);
  if (found == font.glyph_of_character.end()) return std::nullopt;
  return found->second;
}

}  // namespace kvr

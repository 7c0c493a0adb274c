#pragma once

// The items of a source one by one, each with its place, as the scanner reads
// them: for a tool beside the compiler (an editor's completion) that must see
// a source exactly as the compiler does, with its lines read in pieces, its
// remarks, its quoted text, only 7 bits of a character outside quoted text,
// and the byte that ends a DOS text file.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "language/scanner.h"
#include "source/reports.h"
#include "source/source_bytes.h"
#include "source/source_cursor.h"
#include "source/source_listing.h"
#include "source/text_sink.h"

namespace kvr {

enum class scanned_kind : std::uint8_t {
  word,         // a run of name characters: a name, a keyword, a number
  quoted_text,  // from its quote to the closing one, or to where the line stops
  character,    // any other single character
  unread,       // what the scanner does not read of a line: a remark, or what follows a NUL
};

struct scanned_item {
  // Runs to the end of its line.
  static constexpr std::size_t to_line_end = static_cast<std::size_t>(-1);

  scanned_kind kind = scanned_kind::character;
  source_place start;  // line and byte column, both from 1
  std::size_t length = 0;
  // The bytes as the scanner sees them (outside quoted text their low 7
  // bits), valid until the next item is read; empty for unread text.
  std::string_view text;
  // Quoted text that its line ends before a closing quote.
  bool open = false;

  // `place` lies after the item's first byte and no further than its end.
  bool reaches(const source_place& place) const;
};

class scanned_items {
 public:
  explicit scanned_items(std::string_view source);
  scanned_items(const scanned_items&) = delete;
  scanned_items& operator=(const scanned_items&) = delete;

  // The next item; none at the end of the source.
  std::optional<scanned_item> next();
  // The rest of the current line before the next `stop` (all the rest of the
  // line when none follows), taken as one item: a key name between "[" and "]".
  scanned_item take_run_before(unsigned char stop);

 private:
  class quiet_sink final : public text_sink {
   public:
    void write(std::string_view) override {}
  };

  memory_source bytes_;
  quiet_sink quiet_;
  reports reports_{quiet_};
  source_listing listing_{bytes_, quiet_, false};
  scanner scan_{listing_, reports_};
  bool ended_ = false;
};

}  // namespace kvr

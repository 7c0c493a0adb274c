/*
 * Answers questions about labels by scanning the sites that a source analysis lists for each
 * label; nothing is cached or changed. A site records a place, and name_range widens it to the
 * whole name with the help of the text, so the text and the analysis passed together must describe
 * the same source.
 */
#include "lsp/label_queries.h"

namespace kvr::lsp {

namespace {

bool is_prefix(label_use use) { return use == label_use::prefix || use == label_use::definition; }

}  // namespace

std::string_view kind_word(label_kind kind) {
  switch (kind) {
    case label_kind::button:
      return "button";
    case label_kind::cursor:
      return "cursor";
    case label_kind::menu:
      return "menu";
    case label_kind::unknown:
      break;
  }
  return "unused";
}

bool is_defined(const label_symbol& label) {
  for (const label_site& site : label.sites) {
    if (site.use == label_use::definition) return true;
  }
  return false;
}

std::optional<label_at_place> label_at(const document_text& text, const source_analysis& analysis,
                                       byte_place place) {
  for (const label_symbol& label : analysis.labels) {
    for (const label_site& site : label.sites) {
      if (site.place.line != place.line || site.place.column > place.column) continue;
      const byte_range range = name_range(text, site.place);
      // The end column still counts, so a caret just behind a name finds it: for a name whose
      // range is columns 4 to 7, column 7 matches and 8 does not. The result points into
      // `analysis`, which must outlive it.
      if (place.column <= range.end.column) return label_at_place{&label, range};
    }
  }
  return std::nullopt;
}

std::vector<byte_range> definition_ranges(const document_text& text, const label_symbol& label) {
  std::vector<byte_range> ranges;
  for (const label_site& site : label.sites) {
    if (site.use == label_use::definition) ranges.push_back(name_range(text, site.place));
  }
  return ranges;
}

std::vector<byte_range> reference_ranges(const document_text& text, const label_symbol& label,
                                         bool with_definitions) {
  std::vector<byte_range> ranges;
  for (const label_site& site : label.sites) {
    // Both kinds of prefix are left out here, also one that does not count as a definition of the
    // label.
    if (with_definitions || !is_prefix(site.use)) ranges.push_back(name_range(text, site.place));
  }
  return ranges;
}

std::vector<label_outline_entry> label_outline(const document_text& text,
                                               const source_analysis& analysis) {
  std::vector<label_outline_entry> outline;
  for (const label_symbol& label : analysis.labels) {
    // Without this check sites[0] below would read past the end of an empty list.
    if (label.sites.empty()) continue;
    label_outline_entry entry{label.name, label.kind, name_range(text, label.sites[0].place)};
    for (const label_site& site : label.sites) {
      // The definition that holds the label is the last.
      if (site.use == label_use::definition) {
        entry.range = name_range(text, site.place);
        entry.defined = true;
      }
    }
    outline.push_back(std::move(entry));
  }
  return outline;
}

}  // namespace kvr::lsp

#pragma once

// Labels as an editor navigates them: the one at a place, where it is
// defined, where it is used, and the outline of a source.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/compiler_adapter.h"
#include "lsp/source_ranges.h"

namespace kvr::lsp {

// "button", "cursor" or "menu"; "unused" for a label that nothing defines or
// refers to.
std::string_view kind_word(label_kind kind);

// True when a statement defines the label.
bool is_defined(const label_symbol& label);

struct label_at_place {
  const label_symbol* label = nullptr;
  byte_range range;  // of the name at the place
};

// The label whose name is written at `place` (or ends there).
std::optional<label_at_place> label_at(const document_text& text, const source_analysis& analysis,
                                       byte_place place);

// The names of the label's definitions (more than one is an error).
std::vector<byte_range> definition_ranges(const document_text& text, const label_symbol& label);

// Every use of the label, and with `with_definitions` every prefix too.
std::vector<byte_range> reference_ranges(const document_text& text, const label_symbol& label,
                                         bool with_definitions);

struct label_outline_entry {
  std::string name;
  label_kind kind = label_kind::unknown;
  byte_range range;  // the name of its definition, else of its first mention
  bool defined = false;
};

// Every label of the source in the order of first mention.
std::vector<label_outline_entry> label_outline(const document_text& text,
                                               const source_analysis& analysis);

}  // namespace kvr::lsp

#pragma once

// What may be written at a place: the words of the language that may stand
// there, the labels of the kind the place takes, or the key names.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lsp/compiler_adapter.h"
#include "lsp/document_text.h"

namespace kvr::lsp {

enum class completion_kind : std::uint8_t { keyword, label, key_name, value };

struct completion_item {
  std::string label;
  std::string detail;
  completion_kind kind = completion_kind::keyword;
};

struct completion_list {
  byte_place replace_from;  // where the word already written at the place begins
  std::vector<completion_item> items;
};

// The words that may stand at `place` and begin with what is written there
// already (letters in any case); `analysis` is that of `text`.
completion_list complete(const document_text& text, byte_place place,
                         const source_analysis& analysis);

}  // namespace kvr::lsp

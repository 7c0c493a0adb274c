#pragma once

// The documents an editor has open, each with its latest text and what the
// compiler made of it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include "lsp/compiler_adapter.h"
#include "lsp/document_text.h"

namespace kvr::lsp {

struct document {
  std::int64_t version = 0;
  document_text text;
  source_analysis analysis;
};

// A change an editor sends: the whole text, or the text that replaces a range.
struct text_change {
  struct range {
    protocol_position start;
    protocol_position end;
  };
  std::optional<range> replaced;
  std::string text;
};

class document_store {
 public:
  explicit document_store(charset set) : charset_(set) {}

  // Opens (or reopens) the document and compiles it.
  const document& open(const std::string& uri, std::int64_t version, std::string text);
  // Applies the changes in order, then compiles the result once. Null for a
  // document that is not open.
  const document* change(const std::string& uri, std::int64_t version,
                         std::span<const text_change> changes);
  // False for a document that is not open.
  bool close(const std::string& uri);
  const document* find(const std::string& uri) const;

 private:
  charset charset_;
  std::unordered_map<std::string, document> documents_;
};

}  // namespace kvr::lsp

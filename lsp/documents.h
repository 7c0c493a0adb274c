#pragma once

// The documents an editor has open, each with its latest text and what the
// compiler made of it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "lsp/compiler_adapter.h"
#include "lsp/document_text.h"

namespace kvr::lsp {

// What the server keeps at most, so that its memory stays a small multiple
// of the text it holds: a document's text, the documents open, and the text
// of all of them together.
struct store_limits {
  std::size_t document_size = max_document_size;
  std::size_t open_documents = 64;
  std::size_t open_text = std::size_t{64} << 20;
};

struct document {
  std::int64_t version = 0;
  document_text text;
  source_analysis analysis;
  // Why the document's text is not kept (and `text` is empty): it is larger
  // than a document may be, or than the room the open documents leave it.
  // Empty for a document that is kept.
  std::string refused;
};

// A document that cannot be opened at all: too many are open.
struct document_refused {
  std::string reason;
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
  explicit document_store(charset set, store_limits limits = {}) : charset_(set), limits_(limits) {}

  // Opens (or reopens) the document and compiles it; a text past the limits
  // is refused (the document is open, without it), and a document past the
  // number that may be open throws document_refused.
  const document& open(const std::string& uri, std::int64_t version, std::string_view text);
  // Applies the changes in order, each to the text the one before made, then
  // compiles the result once; a text past the limits is refused, and an edit
  // of a range cannot be applied to a refused text. Null for a document that
  // is not open.
  const document* change(const std::string& uri, std::int64_t version,
                         std::span<const text_change> changes);
  // False for a document that is not open.
  bool close(const std::string& uri);
  const document* find(const std::string& uri) const;

 private:
  // Why a text of `size` bytes is refused beside `others` bytes of the other
  // documents; empty when it is kept.
  std::string refusal(std::size_t size, std::size_t others) const;

  charset charset_;
  store_limits limits_;
  std::unordered_map<std::string, document> documents_;
  std::size_t open_text_ = 0;  // bytes of text in all the documents
};

}  // namespace kvr::lsp

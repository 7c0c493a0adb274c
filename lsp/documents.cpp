#include "lsp/documents.h"

namespace kvr::lsp {

namespace {

// A range that ends before it starts replaces nothing.
std::string changed_text(const document_text& text, const text_change& change) {
  if (!change.replaced) return change.text;
  const std::size_t start = text.text_offset(change.replaced->start);
  const std::size_t end = std::max(start, text.text_offset(change.replaced->end));
  std::string changed = text.text().substr(0, start);
  changed += change.text;
  changed.append(text.text(), end);
  return changed;
}

}  // namespace

const document& document_store::open(const std::string& uri, std::int64_t version,
                                     std::string text) {
  document_text opened(std::move(text), charset_);
  source_analysis analysis = analyze_source(opened.source(), charset_);
  return documents_.insert_or_assign(uri, document{version, std::move(opened), std::move(analysis)})
      .first->second;
}

const document* document_store::change(const std::string& uri, std::int64_t version,
                                       std::span<const text_change> changes) {
  const auto found = documents_.find(uri);
  if (found == documents_.end()) return nullptr;
  document& changed = found->second;
  // Built aside, so that a failure leaves the document as it was.
  std::optional<document_text> text;
  for (const text_change& change : changes) {
    text.emplace(changed_text(text ? *text : changed.text, change), charset_);
  }
  if (text) {
    source_analysis analysis = analyze_source(text->source(), charset_);
    changed.text = std::move(*text);
    changed.analysis = std::move(analysis);
  }
  changed.version = version;
  return &changed;
}

bool document_store::close(const std::string& uri) { return documents_.erase(uri) != 0; }

const document* document_store::find(const std::string& uri) const {
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

}  // namespace kvr::lsp

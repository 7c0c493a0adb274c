/*
 * Holds the open documents in a map keyed by uri, and compiles a document's text when it is opened
 * or changed. Opening and changing both measure a candidate text against the limits before keeping
 * it; a refused one leaves an empty text, an empty analysis and the reason. The running byte total
 * must equal the sum of the kept texts, so replacing or removing a text takes its old size off.
 * References and pointers handed out lead into the map and stay valid until that document is
 * closed.
 */
#include "lsp/documents.h"

#include <algorithm>
#include <utility>

namespace kvr::lsp {

namespace {

// A range that ends before it starts replaces nothing.
std::pair<std::size_t, std::size_t> replaced_offsets(const document_text& text,
                                                     const text_change::range& range) {
  // With a start at offset 5 and an end at 3 this gives {5, 5}, so the change becomes an insertion
  // at 5.
  const std::size_t start = text.text_offset(range.start);
  return {start, std::max(start, text.text_offset(range.end))};
}

// Found without building the text, so an oversized result is refused before it is allocated.
// Replacing offsets 2 to 5 of 10 bytes with 4 bytes gives 10 - 3 + 4 = 11. It must agree with the
// length changed_text produces.
std::size_t changed_size(const document_text& text, const text_change& change) {
  if (!change.replaced) return change.text.size();
  const auto [start, end] = replaced_offsets(text, *change.replaced);
  return text.text().size() - (end - start) + change.text.size();
}

std::string changed_text(const document_text& text, const text_change& change) {
  if (!change.replaced) return change.text;
  const auto [start, end] = replaced_offsets(text, *change.replaced);
  std::string changed = text.text().substr(0, start);
  changed += change.text;
  changed.append(text.text(), end);
  return changed;
}

std::string in_bytes(std::size_t bytes) { return std::to_string(bytes) + " bytes"; }

}  // namespace

std::string document_store::refusal(std::size_t size, std::size_t others) const {
  if (size > limits_.document_size) {
    return "The document is not checked: it is larger than the " + in_bytes(limits_.document_size) +
           " a document may be.";
  }
  // Subtracting from the limit avoids a sum that could wrap, and the min keeps the room from going
  // below zero. With a limit of 25 and 20 bytes elsewhere the room is 5: 5 bytes are kept, 6
  // refused.
  if (size > limits_.open_text - std::min(others, limits_.open_text)) {
    return "The document is not checked: with it the open documents would hold more than " +
           in_bytes(limits_.open_text) + "; close one.";
  }
  return {};
}

const document& document_store::open(const std::string& uri, std::int64_t version,
                                     std::string_view text) {
  const auto found = documents_.find(uri);
  // Only a new uri counts against the limit, so reopening works when the store is full. The throw
  // comes before any state changes.
  if (found == documents_.end() && documents_.size() >= limits_.open_documents) {
    throw document_refused{"The document is not checked: as many documents are open as may be (" +
                           std::to_string(limits_.open_documents) + "); close one."};
  }
  // A reopened document's old text is about to be replaced, so it must not count against the new
  // one.
  const std::size_t others =
      open_text_ - (found == documents_.end() ? 0 : found->second.text.text().size());
  std::string refused = refusal(text.size(), others);
  document opened{version,
                  document_text(std::string(refused.empty() ? text : ""), charset_),
                  {},
                  std::move(refused)};
  if (opened.refused.empty()) opened.analysis = analyze_source(opened.text.source(), charset_);
  // Measured before the move below, after which the text's size can't be relied on.
  const std::size_t open_text = others + opened.text.text().size();
  const document& kept = documents_.insert_or_assign(uri, std::move(opened)).first->second;
  open_text_ = open_text;
  return kept;
}

const document* document_store::change(const std::string& uri, std::int64_t version,
                                       std::span<const text_change> changes) {
  const auto found = documents_.find(uri);
  if (found == documents_.end()) return nullptr;
  document& changed = found->second;
  const std::size_t others = open_text_ - changed.text.text().size();
  // Built aside, so that a failure leaves the document as it was.
  std::optional<document_text> text;
  // Starts from the earlier reason, so a refused document that gets only range edits stays
  // refused. A whole text that fits clears it.
  std::string refused = changed.refused;
  for (const text_change& change : changes) {
    // A range of a text that was not kept: only a whole text can follow.
    if (!refused.empty() && change.replaced) continue;
    const document_text& before = text ? *text : changed.text;
    refused = refusal(changed_size(before, change), others);
    // The new string is built from the previous text before emplace destroys that text.
    text.emplace(refused.empty() ? changed_text(before, change) : std::string(), charset_);
  }
  // Unset when there were no changes or all were skipped; then only the version moves on.
  if (text) {
    source_analysis analysis =
        refused.empty() ? analyze_source(text->source(), charset_) : source_analysis{};
    changed.text = std::move(*text);
    changed.analysis = std::move(analysis);
    open_text_ = others + changed.text.text().size();
  }
  changed.refused = std::move(refused);
  changed.version = version;
  return &changed;
}

bool document_store::close(const std::string& uri) {
  const auto found = documents_.find(uri);
  if (found == documents_.end()) return false;
  // Must precede the erase, which invalidates the iterator.
  open_text_ -= found->second.text.text().size();
  documents_.erase(found);
  return true;
}

const document* document_store::find(const std::string& uri) const {
  const auto found = documents_.find(uri);
  return found == documents_.end() ? nullptr : &found->second;
}

}  // namespace kvr::lsp

#include "lsp/documents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvr::lsp {
namespace {

const std::string uri = "file:///M.KVR";

text_change edit(std::int64_t line, std::int64_t start, std::int64_t end, std::string text) {
  return {text_change::range{{line, start}, {line, end}}, std::move(text)};
}

text_change whole(std::string text) { return {std::nullopt, std::move(text)}; }

// Each edit of one change is placed in the text the edits before it made.
TEST(document_store, applies_the_edits_of_a_change_one_after_another) {
  document_store store(charset::cp437);
  store.open(uri, 1, "ab\ncd");
  const std::vector<text_change> edits = {edit(0, 0, 0, "x: "),  // "x: ab\ncd"
                                          edit(0, 4, 5, "Z"),    // "x: aZ\ncd": after the first
                                          edit(1, 0, 1, "\n")};  // "x: aZ\n\nd"
  const document* changed = store.change(uri, 2, edits);
  ASSERT_NE(changed, nullptr);
  EXPECT_EQ(changed->text.text(), "x: aZ\n\nd");
  EXPECT_EQ(changed->version, 2);
}

// What the store keeps is bounded: a document's size, the documents open, and
// their text together. A refused text leaves its document open without it.
TEST(document_store, refuses_what_is_past_its_limits) {
  document_store store(charset::cp437, {.document_size = 10, .open_documents = 3, .open_text = 25});
  EXPECT_TRUE(store.open("a", 1, "0123456789").refused.empty());
  const document& large = store.open("b", 1, "0123456789+");
  EXPECT_NE(large.refused.find("larger than the 10 bytes a document may be"), std::string::npos);
  EXPECT_EQ(large.text.text(), "");
  EXPECT_TRUE(large.analysis.reports.empty());

  // An edit of a range cannot be applied to a text that was not kept; a whole text can.
  const text_change range_edit[] = {edit(0, 0, 1, "")};
  EXPECT_FALSE(store.change("b", 2, range_edit)->refused.empty());
  const text_change smaller[] = {whole("0123456789")};
  EXPECT_EQ(store.change("b", 3, smaller)->text.text(), "0123456789");
  EXPECT_TRUE(store.find("b")->refused.empty());

  // 20 bytes are open: 6 more would be past 25, 5 are not.
  EXPECT_NE(store.open("c", 1, "012345").refused.find("more than 25 bytes"), std::string::npos);
  const text_change grown[] = {whole("01234")};
  EXPECT_TRUE(store.change("c", 2, grown)->refused.empty());
  // An edit that grows a document past the room left is refused too.
  const text_change one_more[] = {edit(0, 5, 5, "5")};
  EXPECT_FALSE(store.change("c", 3, one_more)->refused.empty());

  // Three documents are open, as many as may be: a fourth is not taken.
  EXPECT_THROW(store.open("d", 1, ""), document_refused);
  // Closing one makes room, for its text too.
  EXPECT_TRUE(store.close("a"));
  EXPECT_TRUE(store.open("d", 1, "0123456789").refused.empty());
  // Reopening replaces a document's text rather than adding to it.
  EXPECT_TRUE(store.open("d", 2, "9876543210").refused.empty());
}

}  // namespace
}  // namespace kvr::lsp

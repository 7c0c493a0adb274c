/*
 * Feeds whole input strings to the reader and compares what comes out, then checks the writer's
 * bytes. The reading tests go through one helper that calls the reader until the input ends, so
 * they see bad headers and messages in order. An empty result means that neither came before the
 * end.
 */
#include "lsp/message_framing.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kvr::lsp {
namespace {

using outcome = framed_message::outcome;

std::vector<framed_message> read_all(const std::string& input) {
  std::istringstream in(input);
  std::vector<framed_message> messages;
  for (;;) {
    framed_message message = read_message(in);
    if (message.result == outcome::end_of_input) return messages;
    messages.push_back(std::move(message));
  }
}

TEST(message_framing, reads_bodies_by_their_length) {
  const auto messages = read_all(
      "Content-Length: 2\r\n\r\n{}"
      "content-length:3\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n[1]"
      // LF alone ends header lines too.
      "Content-Length:  4\n\n\"\xc3\xa9\"");
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].body, "{}");
  EXPECT_EQ(messages[1].body, "[1]");
  // The body is 4 bytes for 3 characters: two quotes and one letter of two bytes.
  EXPECT_EQ(messages[2].body, "\"\xc3\xa9\"");
}

TEST(message_framing, a_bad_header_is_reported_and_reading_goes_on) {
  const std::string good = "Content-Length: 2\r\n\r\n{}";
  const char* bad_headers[] = {
      "\r\n",
      "Content-Type: x\r\n\r\n",
      "Content-Length: x2\r\n\r\n",
      "Content-Length: -1\r\n\r\n",
      "Content-Lengthy: 2\r\n\r\n",
      "Content-Length: 99999999999999999999999\r\n\r\n",
  };
  for (const char* bad : bad_headers) {
    // The good message after each bad header shows that reading resumes right after the empty
    // line.
    const auto messages = read_all(bad + good);
    ASSERT_EQ(messages.size(), 2u) << bad;
    EXPECT_EQ(messages[0].result, outcome::bad_header) << bad;
    EXPECT_EQ(messages[1].body, "{}") << bad;
  }
  // A body too large to hold is skipped whole.
  const std::string huge = "Content-Length: " + std::to_string(max_body_size + 1) + "\r\n\r\n" +
                           std::string(max_body_size + 1, ' ');
  // The body is one byte over the limit, 67108865 in all, the smallest size that is refused.
  const auto messages = read_all(huge + good);
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].result, outcome::bad_header);
  EXPECT_EQ(messages[1].body, "{}");
}

TEST(message_framing, a_message_cut_short_ends_the_input) {
  // Ten bytes are announced and two are there; in the second case the input ends before the empty
  // line.
  EXPECT_TRUE(read_all("Content-Length: 10\r\n\r\n{}").empty());
  EXPECT_TRUE(read_all("Content-Length: 10\r\n").empty());
}

TEST(message_framing, writes_the_length_in_bytes) {
  std::ostringstream out;
  write_message(out, "\"\xc3\xa9\"");
  EXPECT_EQ(out.str(), "Content-Length: 4\r\n\r\n\"\xc3\xa9\"");
}

}  // namespace
}  // namespace kvr::lsp

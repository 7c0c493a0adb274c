/*
 * Drives a language_server in memory with JSON messages and checks what it sends back: error
 * codes, published reports, ranges and replies. A session owns one server, numbers its requests
 * and by default sends "initialize" first; its helpers build the parameters for one fixed
 * document, so a test mostly opens a text and asks about places in it. Lines and characters count
 * from 0 and the end of a range is exclusive. The last test alone goes through
 * run_language_server, with framed messages in string streams.
 */
#include "lsp/language_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace kvr::lsp {
namespace {

using nlohmann::json;

// The helpers open, at and changed name this document; parameters for another one are written out
// in the test.
constexpr std::string_view uri = "file:///menus/M.KVR";

class session {
 public:
  // Pass false for `initialize` to test the time before it or to send other capabilities, since a
  // second "initialize" is refused.
  explicit session(charset set = charset::cp437, bool initialize = true, store_limits limits = {})
      : server_(set, limits) {
    if (initialize) request("initialize", {{"capabilities", json::object()}});
  }

  // The message is turned into text first, so that each test also passes through the server's
  // parser.
  std::vector<json> send(const json& message) { return server_.handle(message.dump()); }

  // The reply to a request, which must be the only message sent back.
  json request(std::string_view method, const json& params) {
    const std::vector<json> replies =
        send({{"jsonrpc", "2.0"}, {"id", ++last_id_}, {"method", method}, {"params", params}});
    EXPECT_EQ(replies.size(), 1u);
    // A failed EXPECT does not stop the test, so an empty list has to be caught before it is
    // indexed.
    if (replies.empty()) return nullptr;
    EXPECT_EQ(replies[0]["id"], last_id_);
    return replies[0];
  }

  // Returns the whole list, because a notification may bring nothing, a log message or a report.
  std::vector<json> notify(std::string_view method, const json& params) {
    return send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }

  // The diagnostics published after the notification.
  json diagnostics_after(std::string_view method, const json& params) {
    const std::vector<json> sent = notify(method, params);
    EXPECT_EQ(sent.size(), 1u);
    if (sent.empty()) return nullptr;
    // Tells a report from a log message, which would also be a single message.
    EXPECT_EQ(sent[0]["method"], "textDocument/publishDiagnostics");
    return sent[0]["params"];
  }

  json open(std::string_view text, std::int64_t version = 1) {
    return diagnostics_after(
        "textDocument/didOpen",
        {{"textDocument",
          {{"uri", uri}, {"languageId", "kvr"}, {"version", version}, {"text", text}}}});
  }

  json at(std::int64_t line, std::int64_t character) const {
    return {{"textDocument", {{"uri", uri}}},
            {"position", {{"line", line}, {"character", character}}}};
  }

  language_server& server() { return server_; }

 private:
  language_server server_;
  std::int64_t last_id_ = 0;
};

// A range within one line: range(0, 0, 4) covers the four characters of "main".
json range(std::int64_t line, std::int64_t start, std::int64_t end) {
  return {{"start", {{"line", line}, {"character", start}}},
          {"end", {{"line", line}, {"character", end}}}};
}

TEST(language_server, lives_from_initialize_to_exit) {
  session s(charset::cp437, false);
  // No document is open either, but the missing "initialize" is noticed first.
  EXPECT_EQ(s.request("textDocument/hover", s.at(0, 0))["error"]["code"], -32002);
  const json init = s.request("initialize", {{"capabilities", json::object()}});
  EXPECT_EQ(init["result"]["capabilities"]["textDocumentSync"]["change"], 1);
  EXPECT_TRUE(init["result"]["capabilities"]["hoverProvider"].get<bool>());
  EXPECT_EQ(s.request("initialize", json::object())["error"]["code"], -32600);
  EXPECT_TRUE(s.notify("initialized", json::object()).empty());
  EXPECT_EQ(s.request("shutdown", nullptr)["result"], nullptr);
  // The shut-down flag is tested before the document is looked up, hence -32600 and not the -32602
  // of a document that is not open.
  EXPECT_EQ(s.request("textDocument/hover", s.at(0, 0))["error"]["code"], -32600);
  // "shutdown" only stops the answers; the server waits for "exit" to end.
  EXPECT_FALSE(s.server().exit_requested());
  s.notify("exit", nullptr);
  EXPECT_TRUE(s.server().exit_requested());
  EXPECT_EQ(s.server().exit_status(), 0);

  // This session did send "initialize"; what makes its status 1 is the "shutdown" it leaves out.
  session abrupt;
  abrupt.notify("exit", nullptr);
  EXPECT_EQ(abrupt.server().exit_status(), 1);
}

TEST(language_server, answers_any_text_without_ending) {
  session s;
  s.open("c: cursor()\nmouse(cursor(c))\n");
  const struct {
    std::string body;
    int code;  // of the error reply; 0 for no reply
  } rows[] = {
      {"not json", -32700},
      {"[1, 2]", -32600},
      {R"({"jsonrpc": "2.0", "id": {}, "method": "shutdown"})", -32600},
      {R"({"jsonrpc": "2.0", "id": 9, "method": 5})", -32600},
      {R"({"jsonrpc": "2.0", "id": 9, "method": "no/such"})", -32601},
      {R"({"jsonrpc": "2.0", "method": "no/such"})", 0},
      {R"({"jsonrpc": "2.0", "id": 9, "result": null})", 0},
      {R"({"jsonrpc": "2.0", "id": 9, "method": "textDocument/hover", "params": 3})", -32602},
      {R"({"jsonrpc": "2.0", "id": 9, "method": "textDocument/hover",
           "params": {"textDocument": {"uri": 7}, "position": {"line": 0, "character": 0}}})",
       -32602},
      // Numbers that are no line numbers, in an open document.
      {R"({"jsonrpc": "2.0", "id": 9, "method": "textDocument/hover",
           "params": {"textDocument": {"uri": "file:///menus/M.KVR"},
                      "position": {"line": 1e300, "character": 0}}})",
       -32602},
      // A document that is not open.
      {R"({"jsonrpc": "2.0", "id": 9, "method": "textDocument/definition",
           "params": {"textDocument": {"uri": "file:///x"}, "position": {"line": 0, "character": 0}}})",
       -32602},
  };
  // The same unknown method gives -32601 with an id and silence without one. Parameters of 3 and a
  // uri of 7 both fail as JSON values of the wrong type, which comes back as -32602.
  for (const auto& row : rows) {
    const std::vector<json> replies = s.server().handle(row.body);
    if (row.code == 0) {
      EXPECT_TRUE(replies.empty()) << row.body;
    } else {
      // ASSERT, not EXPECT, because the next line indexes the list.
      ASSERT_EQ(replies.size(), 1u) << row.body;
      EXPECT_EQ(replies[0]["error"]["code"], row.code) << row.body;
    }
  }
  // A line past any line is the end of the document.
  json far = s.at(0, 0);
  // The largest unsigned 64-bit number is still an integer, so it is taken as a line far past the
  // end and gives null, unlike 1e300 above, which is refused.
  far["position"]["line"] = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(s.request("textDocument/hover", far)["result"], nullptr);
  // Parameters nested a million deep: nothing may recurse through them.
  const std::string deep = R"({"jsonrpc": "2.0", "id": 9, "method": "initialize", "params": )" +
                           std::string(1'000'000, '[') + std::string(1'000'000, ']') + "}";
  // The session is already initialized, so the answer is an error in any case. The point is that
  // the value is parsed, handed on and destroyed without using up the stack.
  const std::vector<json> deep_reply = s.server().handle(deep);
  ASSERT_EQ(deep_reply.size(), 1u);
  EXPECT_TRUE(deep_reply[0].contains("error"));
  // A broken notification is logged, never answered.
  const std::vector<json> logged = s.notify("textDocument/didOpen", {{"textDocument", 1}});
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0]["method"], "window/logMessage");
  // These parameters are well formed; it is the store that does not know the document.
  const std::vector<json> not_open =
      s.notify("textDocument/didChange", {{"textDocument", {{"uri", "file:///x"}, {"version", 2}}},
                                          {"contentChanges", json::array()}});
  ASSERT_EQ(not_open.size(), 1u);
  EXPECT_EQ(not_open[0]["method"], "window/logMessage");
  EXPECT_FALSE(s.server().exit_requested());
}

// json::array makes sure that the single change is sent as a list of one and not as the bare
// object.
json changed(std::int64_t version, const json& change) {
  return {{"textDocument", {{"uri", uri}, {"version", version}}},
          {"contentChanges", json::array({change})}};
}

TEST(language_server, publishes_reports_after_each_change_and_clears_them) {
  session s;
  const json opened =
      s.open("m: menu(item('a', keys('x')))\nb: button(menu(m))\nmouse(left(b)\n", 3);
  EXPECT_EQ(opened["uri"], uri);
  // The version of the notification comes back with the reports, which tells the editor which text
  // they belong to.
  EXPECT_EQ(opened["version"], 3);
  ASSERT_EQ(opened["diagnostics"].size(), 1u);
  // Reported past the end of the source: placed at the statement it concerns.
  // Its notes follow in the message, and the one with a place of its own
  // (the "(" left open) is related information there too.
  EXPECT_EQ(opened["diagnostics"][0]["message"],
            "Invalid Mouse definition\n"
            "found the end of the source; a mouse statement takes right, middle, middleright, "
            "left, leftright, leftmiddle, leftmiddleright or cursor\n"
            "3:6: the '(' opened here is not closed when the source ends");
  EXPECT_EQ(opened["diagnostics"][0]["severity"], 1);
  EXPECT_EQ(opened["diagnostics"][0]["range"], range(2, 0, 5));
  const json related =
      json::array({{{"location", {{"uri", uri}, {"range", range(2, 5, 6)}}},
                    {"message", "the '(' opened here is not closed when the source ends"}}});
  EXPECT_EQ(opened["diagnostics"][0]["relatedInformation"], related);

  // An edit of a range: the ")" added at the end of line 3.
  const json added_paren = {{"range", range(2, 13, 13)}, {"text", ")"}};
  const json fixed = s.diagnostics_after("textDocument/didChange", changed(4, added_paren));
  EXPECT_EQ(fixed["version"], 4);
  // The empty list has to be sent, or the editor would go on showing the old report.
  EXPECT_EQ(fixed["diagnostics"], json::array());

  // Without a range the text replaces the whole document. The label x is defined and never used,
  // which is a warning, severity 2, where the earlier report was an error, severity 1.
  const json whole = {{"text", "x: cursor()\nc: cursor()\nmouse(cursor(c))"}};
  const json warned = s.diagnostics_after("textDocument/didChange", changed(5, whole));
  ASSERT_EQ(warned["diagnostics"].size(), 1u);
  EXPECT_EQ(warned["diagnostics"][0]["message"], "Label x is not referenced");
  EXPECT_EQ(warned["diagnostics"][0]["severity"], 2);
  EXPECT_EQ(warned["diagnostics"][0]["range"], range(0, 0, 1));

  const json closed =
      s.diagnostics_after("textDocument/didClose", {{"textDocument", {{"uri", uri}}}});
  EXPECT_EQ(closed["diagnostics"], json::array());
  // Once closed there is no document left to take a version from.
  EXPECT_FALSE(closed.contains("version"));
  EXPECT_EQ(s.request("textDocument/hover", s.at(0, 0))["error"]["code"], -32602);
}

// A document past the limits is answered as the protocol allows: a report
// on it for the notification, an error for each request about it.
TEST(language_server, says_why_a_document_past_the_limits_is_not_checked) {
  // "m: menu()" is 9 bytes long, one more than the limit of 8.
  session s(charset::cp437, true, {.document_size = 8, .open_documents = 1, .open_text = 8});
  const json refused = s.open("m: menu()");
  ASSERT_EQ(refused["diagnostics"].size(), 1u);
  EXPECT_EQ(refused["diagnostics"][0]["message"],
            "The document is not checked: it is larger than the 8 bytes a document may be.");
  EXPECT_EQ(refused["diagnostics"][0]["range"], range(0, 0, 0));
  const json hover = s.request("textDocument/hover", s.at(0, 0));
  // The refused document stays in the store with its reason, so requests get -32803 and that same
  // text.
  EXPECT_EQ(hover["error"]["code"], -32803);
  EXPECT_EQ(hover["error"]["message"], refused["diagnostics"][0]["message"]);

  // One document is open, refused or not: another is not taken.
  const json other = s.diagnostics_after(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", "file:///O.KVR"}, {"version", 1}, {"text", ""}}}});
  EXPECT_EQ(other["uri"], "file:///O.KVR");
  EXPECT_EQ(other["diagnostics"][0]["message"],
            "The document is not checked: as many documents are open as may be (1); close one.");
  // The second document was never taken into the store, so for a request it is simply not open:
  // -32602 instead of -32803.
  EXPECT_EQ(s.request("textDocument/hover",
                      {{"textDocument", {{"uri", "file:///O.KVR"}}},
                       {"position", {{"line", 0}, {"character", 0}}}})["error"]["code"],
            -32602);

  // The whole text, small enough, is checked again.
  const json fixed = s.diagnostics_after(
      "textDocument/didChange",
      {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", {{{"text", "x"}}}}});
  EXPECT_THAT(fixed["diagnostics"][0]["message"].get<std::string>(),
              testing::StartsWith("Invalid statement\nfound 'x';"));
}

// Two reports for each button whose menu is not defined: the first 1000 are
// published, and where the rest begin, how many they are.
TEST(language_server, publishes_a_thousand_reports_and_how_many_more) {
  std::string text;
  // 501 buttons give 1002 reports. The first 1000 are sent and one more entry stands for the other
  // 2, so the list has 1001 entries and the last has index 1000.
  for (int i = 0; i < 501; ++i) {
    text += "b" + std::to_string(i) + ": button(menu(u" + std::to_string(i) + "))\n";
  }
  session s;
  const json diagnostics = s.open(text)["diagnostics"];
  ASSERT_EQ(diagnostics.size(), 1001u);
  EXPECT_EQ(diagnostics[999]["severity"], 1);
  EXPECT_EQ(diagnostics[1000]["message"], "2 more reports from here on are not shown.");
  EXPECT_EQ(diagnostics[1000]["severity"], 2);
}

// The column of a report counts UTF-16 units, whatever the source's bytes.
TEST(language_server, places_reports_in_utf16_units_in_either_charset) {
  // The accented letter is one UTF-16 unit and the emoji is two, while in UTF-8 they take 2 and 4
  // bytes. A column counted in UTF-8 bytes would put "nomenu" at 23, not at 20.
  const std::string text = "m: menu(item('\u00e9\U0001F600', nomenu(m)))";
  session cp437(charset::cp437);
  json opened = cp437.open(text);
  ASSERT_FALSE(opened["diagnostics"].empty());
  // "nomenu" stands after 'é😀' and its quote: 14 + 3 + 3 units.
  EXPECT_EQ(opened["diagnostics"][0]["message"],
            "Invalid Action definition\nfound 'nomenu'; the actions of an item or a button are "
            "keys, menu, cursor or button; did you mean 'menu'?");
  EXPECT_EQ(opened["diagnostics"][0]["range"], range(0, 20, 26));
  // In UTF-8 the texts are compiled into code page 437, which lacks 😀: the
  // report marks its two units.
  session utf8(charset::utf8);
  opened = utf8.open(text);
  ASSERT_FALSE(opened["diagnostics"].empty());
  EXPECT_EQ(opened["diagnostics"][0]["message"], "Character U+1F600 has no code page 437 form");
  // The emoji follows 14 units of source and the accented letter, so its two units are columns 15
  // and 16.
  EXPECT_EQ(opened["diagnostics"][0]["range"], range(0, 15, 17));
}

constexpr std::string_view navigated =
    "main: menu(title('Top') item('Go', menu(sub)))\n"
    "sub: menu(item('x', keys([c-a] [&h1c0d])))\n"
    "b: button(menu(main) menu(sub))\n"
    "mouse(left(b))\n";

TEST(language_server, finds_definitions_and_references_of_labels) {
  session s;
  s.open(navigated);
  // Column 27 is the middle of "sub" in menu(sub), so the place need not be the start of a name.
  const json definition = s.request("textDocument/definition", s.at(2, 27))["result"];
  ASSERT_EQ(definition.size(), 1u);
  EXPECT_EQ(definition[0]["uri"], uri);
  EXPECT_EQ(definition[0]["range"], range(1, 0, 3));
  // Column 13 lies in the word "title", which is a keyword and no label.
  EXPECT_EQ(s.request("textDocument/definition", s.at(0, 13))["result"], nullptr);

  json params = s.at(1, 1);
  params["context"] = {{"includeDeclaration", false}};
  const json uses = s.request("textDocument/references", params)["result"];
  ASSERT_EQ(uses.size(), 2u);
  EXPECT_EQ(uses[0]["range"], range(0, 40, 43));
  EXPECT_EQ(uses[1]["range"], range(2, 26, 29));
  params["context"]["includeDeclaration"] = true;
  EXPECT_EQ(s.request("textDocument/references", params)["result"].size(), 3u);
}

TEST(language_server, lists_every_label_as_a_symbol) {
  session s;
  s.open(std::string(navigated) + "lost: sensitivity(1 1)\n");
  const json symbols = s.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
  // The order is that of first mention: main, sub, b and lost. The last one is listed although its
  // statement makes no menu, button or cursor.
  ASSERT_EQ(symbols["result"].size(), 4u);
  const json& main = symbols["result"][0];
  EXPECT_EQ(main["name"], "main");
  // In the protocol's numbering of symbol kinds 23 is a struct, here used for a menu, and 24 is an
  // event, used for a button.
  EXPECT_EQ(main["kind"], 23);
  EXPECT_EQ(main["location"]["range"], range(0, 0, 4));
  EXPECT_EQ(symbols["result"][2]["kind"], 24);
  EXPECT_EQ(symbols["result"][3]["name"], "lost");

  // Starts without "initialize" so that the test can announce hierarchical symbols in its own. The
  // entries then have a selectionRange where the flat list above has a location.
  session hierarchical(charset::cp437, false);
  hierarchical.request(
      "initialize",
      {{"capabilities",
        {{"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}}}});
  hierarchical.open(navigated);
  const json outline =
      hierarchical.request("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
  EXPECT_EQ(outline["result"][1]["name"], "sub");
  EXPECT_EQ(outline["result"][1]["detail"], "menu");
  EXPECT_EQ(outline["result"][1]["selectionRange"], range(1, 0, 3));
}

TEST(language_server, hovers_show_menus_and_keys) {
  session s;
  s.open(navigated);
  const json menu = s.request("textDocument/hover", s.at(0, 41))["result"];
  EXPECT_EQ(menu["range"], range(0, 40, 43));
  const std::string shown = menu["contents"]["value"];
  // The width of 15 agrees with the line checked below: 11 characters of text, a space on either
  // side and the two borders.
  EXPECT_NE(shown.find("**menu** `sub`: a 15 x 4 box"), std::string::npos) << shown;
  EXPECT_NE(shown.find("```text\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\u2502 Exit Pop-up \u2502"), std::string::npos) << shown;

  const json key = s.request("textDocument/hover", s.at(1, 27))["result"];
  EXPECT_EQ(key["contents"]["value"], "`[c-a]` Ctrl+A: scan code 1Eh, character code 01h\n");
  // The range covers "c-a" without its brackets, which the text of the hover does show.
  EXPECT_EQ(key["range"], range(1, 26, 29));
  const json code = s.request("textDocument/hover", s.at(1, 34))["result"];
  EXPECT_EQ(code["contents"]["value"],
            "`[&h1c0d]` a key by its code: scan code 1Ch, character code 0Dh\n");
  // Column 19 is inside the quoted title 'Top', where there is nothing to explain.
  EXPECT_EQ(s.request("textDocument/hover", s.at(0, 19))["result"], nullptr);
}

TEST(language_server, completes_with_an_edit_of_the_written_word) {
  session s;
  // The source breaks off in the middle of a key name, as it does while someone types, and
  // completion has to work all the same.
  s.open(std::string(navigated) + "c: cursor(up([pg");
  const json list = s.request("textDocument/completion", s.at(4, 16))["result"];
  ASSERT_EQ(list["items"].size(), 2u);
  EXPECT_EQ(list["items"][0]["label"], "pgup");
  EXPECT_EQ(list["items"][0]["kind"], 21);
  // The edit replaces the "pg" already written, columns 14 to 16, and leaves the bracket before it
  // alone; inserting at the caret instead would give "pgpgup".
  EXPECT_EQ(list["items"][0]["textEdit"]["range"], range(4, 14, 16));
  EXPECT_EQ(list["items"][0]["textEdit"]["newText"], "pgup");
}

TEST(language_server, run_reads_framed_messages_until_exit) {
  std::string input;
  for (const char* body :
       {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}})",
        R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})", R"({"jsonrpc":"2.0","method":"exit"})",
        R"({"jsonrpc":"2.0","id":3,"method":"shutdown"})"}) {
    // Content-Length counts the bytes of the body alone, after the empty line. The fourth message
    // stands behind "exit" to show that it is not answered.
    input += "Content-Length: " + std::to_string(std::string_view(body).size()) + "\r\n\r\n" + body;
  }
  std::istringstream in(input);
  std::ostringstream out, err;
  EXPECT_EQ(run_language_server(charset::cp437, in, out, err), 0);
  // Two replies, and nothing read after "exit".
  EXPECT_NE(out.str().find(R"("id":2)"), std::string::npos);
  EXPECT_EQ(out.str().find(R"("id":3)"), std::string::npos);

  // The header promises 5 bytes and only 2 follow. The input ends without an "exit", so the status
  // is 1.
  std::istringstream cut("Content-Length: 5\r\n\r\n{}");
  EXPECT_EQ(run_language_server(charset::cp437, cut, out, err), 1);
}

}  // namespace
}  // namespace kvr::lsp

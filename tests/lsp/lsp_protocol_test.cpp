// kvr --lsp driven as an editor drives it: a child process on pipes, from
// "initialize" to "exit", on an example menu source with mistakes in it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/lsp/lsp_client.h"

namespace test_support {
namespace {

using nlohmann::json;

// No file of this name is read here: the server gets the text with didOpen, and the uri only ties
// later messages to that text. A uri that was not opened is answered with an error at the end of
// the session test.
constexpr std::string_view uri = "file:///work/LOTUS.KVR";

// Read in binary, so the bytes sent to the server are those the positions are worked out from. A
// file that cannot be opened gives an empty string, which the first replaced() then reports.
std::string example() {
  std::ifstream in(KVR_SOURCE_DIR "/examples/LOTUS.KVR", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Changes the first occurrence only. A missing `from` is recorded as a failure that names it, and
// the replace at npos then throws std::out_of_range, which ends the test.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// Line and column (from 0) of the first `what` in `text`, which is ASCII.
json position_of(std::string_view text, std::string_view what, std::size_t into = 0) {
  const std::size_t at = text.find(what) + into;
  // On the first line rfind gives npos, and adding 1 wraps it to 0, the start of the text.
  const std::size_t line_start = text.rfind('\n', at) + 1;
  const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  return {{"line", line}, {"character", at - line_start}};
}

// The parameters that completion, definition and hover share; references takes them too and adds
// its "context".
json at(std::string_view text, std::string_view what, std::size_t into = 0) {
  return {{"textDocument", {{"uri", uri}}}, {"position", position_of(text, what, into)}};
}

class lsp_protocol : public testing::Test {
 protected:
  // googletest makes a new fixture object for each test, so each begins with a server that has
  // seen no message.
  lsp_client server{KVR_PROGRAM, {"--lsp"}};

  json call(std::string_view method, const json& params) {
    // The request hands back what reply_to needs to pick out its answer. When none comes the
    // failure is recorded here and a null value returned, so a caller that expects a null result
    // still fails.
    const std::optional<json> reply = server.reply_to(server.request(method, params));
    EXPECT_TRUE(reply) << method << ": no reply";
    return reply ? *reply : json();
  }

  void initialize() {
    const json init =
        call("initialize",
             {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()}});
    const json& capabilities = init["result"]["capabilities"];
    // In the protocol 1 means full synchronisation: each change carries the whole text, which is
    // why the didChange below gives no range.
    EXPECT_EQ(capabilities["textDocumentSync"]["change"], 1);
    for (const char* provider :
         {"hoverProvider", "definitionProvider", "referencesProvider", "documentSymbolProvider"}) {
      EXPECT_EQ(capabilities[provider], true) << provider;
    }
    EXPECT_TRUE(capabilities.contains("completionProvider"));
    // A notification has no id and gets no reply, so nothing is waited for.
    server.notify("initialized", json::object());
  }

  // Diagnostics come as a notification of the server's own, not as a reply, so they are awaited by
  // method name after an open or a change.
  json published() {
    const std::optional<json> sent = server.notification("textDocument/publishDiagnostics");
    EXPECT_TRUE(sent) << "no diagnostics";
    return sent ? (*sent)["params"] : json();
  }
};

// The order matters: the broken text is opened, then replaced by the sound one, and the positions
// in the later requests are worked out in `fixed`, the text the server holds by then.
TEST_F(lsp_protocol, an_editor_session_from_initialize_to_exit) {
  initialize();
  const std::string fixed = example();
  // A key name that does not exist, and a menu label misspelt.
  const std::string broken =
      replaced(replaced(fixed, "keys([f9])", "keys([f99])"), "menu(fkeys)", "menu(fkey)");
  server.notify(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"languageId", "kvr"}, {"version", 1}, {"text", broken}}}});
  const json opened = published();
  EXPECT_EQ(opened["uri"], uri);
  EXPECT_EQ(opened["version"], 1);
  // Two mistakes give three reports, since misspelling fkeys leaves that label without a
  // reference. It is an ASSERT because the elements are indexed below.
  ASSERT_EQ(opened["diagnostics"].size(), 3u) << opened.dump(1);
  const json& keyname = opened["diagnostics"][0];
  EXPECT_EQ(keyname["message"],
            "Invalid keyname f99\n'[' takes one of the 137 key names, &d and a decimal code, or "
            "&h and a hexadecimal one; did you mean 'f9'?");
  EXPECT_EQ(keyname["severity"], 1);
  // Offset 3 in "f99]" is the bracket, so the report starts just past the name.
  EXPECT_EQ(keyname["range"]["start"], position_of(broken, "f99]", 3));
  // The label reports come in the order of first mention.
  const json& undefined = opened["diagnostics"][1];
  EXPECT_EQ(undefined["message"], "Label fkey is not defined");
  EXPECT_EQ(undefined["range"]["start"], position_of(broken, "fkey)"));
  // The end of a range is exclusive: "fkey" is four characters long, so it ends at offset 4, the
  // parenthesis.
  EXPECT_EQ(undefined["range"]["end"], position_of(broken, "fkey)", 4));
  const json& unused = opened["diagnostics"][2];
  EXPECT_EQ(unused["message"], "Label fkeys is not referenced");
  // Severity 2 is a warning, where 1 is an error.
  EXPECT_EQ(unused["severity"], 2);
  EXPECT_EQ(unused["range"]["start"], position_of(broken, "fkeys:"));

  server.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                           {"contentChanges", {{{"text", fixed}}}}});
  const json cleared = published();
  // The version ties these diagnostics to the change and not to the opening.
  EXPECT_EQ(cleared["version"], 2);
  // An empty list has to be sent, for it is what makes an editor drop the marks it already shows.
  EXPECT_EQ(cleared["diagnostics"], json::array());

  // "menu(" in a button definition takes menu labels.
  const json completion = call("textDocument/completion", at(fixed, "menu(main)", 5))["result"];
  std::vector<std::string> offered;
  for (const json& item : completion["items"]) offered.push_back(item["label"]);
  EXPECT_NE(std::find(offered.begin(), offered.end(), "worksheet"), offered.end());
  EXPECT_EQ(std::find(offered.begin(), offered.end(), "cells"), offered.end());

  // Offset 5 is the "w" after the parenthesis, so 6 asks from inside the word and not at its edge.
  const json definition = call("textDocument/definition", at(fixed, "menu(worksheet)", 6));
  ASSERT_EQ(definition["result"].size(), 1u);
  EXPECT_EQ(definition["result"][0]["uri"], uri);
  EXPECT_EQ(definition["result"][0]["range"]["start"], position_of(fixed, "worksheet: menu"));

  json references = at(fixed, "pop_main:");
  // With this set, the definition itself counts among the places returned.
  references["context"] = {{"includeDeclaration", true}};
  EXPECT_EQ(call("textDocument/references", references)["result"].size(), 3u);

  const json hover = call("textDocument/hover", at(fixed, "menu(main)", 6))["result"];
  const std::string shown = hover["contents"]["value"];
  EXPECT_NE(shown.find("at column 2, row 3"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\n  \u250c\u2500\u2500"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\u2500 1-2-3 \u2500"), std::string::npos) << shown;

  const json symbols = call("textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
  std::vector<std::string> names;
  for (const json& symbol : symbols["result"]) names.push_back(symbol["name"]);
  EXPECT_EQ(names.front(), "cells");
  EXPECT_NE(std::find(names.begin(), names.end(), "fkeys"), names.end());

  const json unknown = call("textDocument/hover", {{"textDocument", {{"uri", "file:///elsewhere"}}},
                                                   {"position", {{"line", 0}, {"character", 0}}}});
  // JSON-RPC's code for invalid parameters.
  EXPECT_EQ(unknown["error"]["code"], -32602);

  EXPECT_EQ(call("shutdown", nullptr)["result"], nullptr);
  server.notify("exit", nullptr);
  // Status 0 is due only because shutdown came before exit; the last test shows the other case.
  EXPECT_EQ(server.exit_status(), 0);
}

TEST_F(lsp_protocol, unreadable_input_is_answered_and_the_server_goes_on) {
  server.send_raw("Content-Type: nothing else\r\n\r\n");
  // Taken with receive(), as there is no request whose reply this could be.
  const std::optional<json> complaint = server.receive();
  ASSERT_TRUE(complaint);
  EXPECT_EQ((*complaint)["error"]["code"], -32700);
  // "{broken}" is exactly 8 bytes, so the framing is right and only the JSON is wrong. The
  // initialize that follows shows the server still finds where the next message begins.
  server.send_raw("Content-Length: 8\r\n\r\n{broken}");
  EXPECT_EQ((*server.receive())["error"]["code"], -32700);
  initialize();
  // Any text gets diagnostics.
  server.notify(
      "textDocument/didOpen",
      {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", "\x01(((]]'\n\xc3\xa9;"}}}});
  EXPECT_FALSE(published()["diagnostics"].empty());
  EXPECT_EQ(call("shutdown", nullptr)["result"], nullptr);
  server.notify("exit", nullptr);
  EXPECT_EQ(server.exit_status(), 0);
}

TEST_F(lsp_protocol, an_exit_without_shutdown_or_the_end_of_input_is_status_1) {
  initialize();
  server.notify("exit", nullptr);
  EXPECT_EQ(server.exit_status(), 1);

  // The first server has ended with its exit, so the end of input needs a second one, which is
  // sent no message at all.
  lsp_client abandoned{KVR_PROGRAM, {"--lsp"}};
  abandoned.close_input();
  EXPECT_EQ(abandoned.exit_status(), 1);
}

}  // namespace
}  // namespace test_support

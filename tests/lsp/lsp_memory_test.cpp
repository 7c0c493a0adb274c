// Memory running out at any one allocation while the language server takes
// a change or answers a request. Either the server answers or logs the
// failure, keeps the document whole (its old text or its new one) and serves
// the next change and request as a server that never failed would; or, where
// nothing can catch the failure (the JSON library allocates while it destroys
// a value), it ends with status 10 and says why. Each failure runs in a child
// process. A binary of its own, since it replaces the global operator new
// and delete.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lsp/language_server.h"
#include "tests/memory/failing_allocator.h"

namespace kvr::lsp {
namespace {

using memory_test::armed_allocator;
using memory_test::failure_mode;
using nlohmann::json;

constexpr std::string_view uri = "file:///M.KVR";

std::string message(std::string_view method, const json& params, int id = 0) {
  json sent = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
  if (id != 0) sent["id"] = id;
  return sent.dump();
}

std::string change_to(std::string_view text, int version) {
  return message("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                            {"contentChanges", {{{"text", text}}}}});
}

const std::string hover_on_sub =
    message("textDocument/hover",
            {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 1}, {"character", 27}}}}, 7);

constexpr std::string_view first =
    "main: menu(item('Go', menu(sub)) item('x', keys([f1] 'abc')))\n"
    "b: button(menu(main) menu(sub))\n";
constexpr std::string_view second =
    "main: menu(title('Top') item('Go', menu(sub)) item('y', keys([nokey])))\n"
    "b: button(menu(main) menu(sub)) sub: menu(item('s', cursor(c)))\n"
    "c: cursor(up([up])) mouse(left(b))\n";
constexpr std::string_view third =
    "main: menu(item('Go', menu(sub)))\n"
    "b: button(menu(main) menu(sub)) sub: menu(item('t', keys('q')))\n"
    "mouse(left(b) cursor(lost))\n";

language_server opened_server() {
  language_server server(charset::cp437);
  server.handle(message("initialize", {{"capabilities", json::object()}}, 1));
  server.handle(message("textDocument/didOpen",
                        {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", first}}}}));
  return server;
}

// What a server that never failed says after the third text and the hover.
std::vector<json> served_after(language_server& server) {
  std::vector<json> replies = server.handle(change_to(third, 9));
  for (json& reply : server.handle(hover_on_sub)) replies.push_back(std::move(reply));
  return replies;
}

std::uint64_t allocations_of(const std::string& body) {
  language_server server = opened_server();
  armed_allocator counting(0, failure_mode::only_nth);
  server.handle(body);
  return counting.attempts();
}

struct child_end {
  int status = -1;
  std::string errors;
};

// Runs `body` in a child whose allocation `nth` fails; the child ends with 0
// when it then serves as `expected` says, 1 when it serves otherwise.
child_end run_failing(const std::string& body, std::uint64_t nth,
                      const std::vector<json>& expected) {
  int errors[2];
  if (pipe(errors) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    dup2(errors[1], STDERR_FILENO);
    end_on_exhausted_memory();
    language_server server = opened_server();
    std::size_t replies = 0;
    {
      armed_allocator failing(nth, failure_mode::only_nth);
      replies = server.handle(body).size();
    }
    _exit(replies == 1 && served_after(server) == expected ? 0 : 1);
  }
  close(errors[1]);
  child_end end;
  char bytes[256];
  for (ssize_t got; (got = read(errors[0], bytes, sizeof bytes)) > 0;)
    end.errors.append(bytes, got);
  close(errors[0]);
  int status = 0;
  waitpid(child, &status, 0);
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return end;
}

TEST(lsp_exhausted_memory, any_failed_allocation_is_survived_or_ends_with_status_10) {
  language_server clean = opened_server();
  const std::vector<json> expected = served_after(clean);
  ASSERT_EQ(expected.size(), 2u);
  ASSERT_FALSE(expected[0]["params"]["diagnostics"].empty());
  ASSERT_TRUE(expected[1]["result"].is_object());

  for (const std::string& body : {change_to(second, 2), hover_on_sub}) {
    const std::uint64_t attempts = allocations_of(body);
    ASSERT_GT(attempts, 10u);
    for (std::uint64_t nth = 1; nth <= attempts; ++nth) {
      const child_end end = run_failing(body, nth, expected);
      if (end.status == 10) {
        EXPECT_EQ(end.errors, "kvr: no more memory available\n") << "allocation " << nth;
      } else {
        EXPECT_EQ(end.status, 0) << "after allocation " << nth << " failed: " << end.errors;
      }
    }
  }
}

}  // namespace
}  // namespace kvr::lsp

#pragma once

// An editor's end of a language server: `kvr --lsp` running as a child
// process, spoken to through pipes with the protocol's framing.

#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class lsp_client {
 public:
  // Starts `program` with `arguments`; its standard error is the test's.
  lsp_client(const std::string& program, const std::vector<std::string>& arguments);
  ~lsp_client();
  lsp_client(const lsp_client&) = delete;
  lsp_client& operator=(const lsp_client&) = delete;

  void send_raw(std::string_view bytes);
  void send(const nlohmann::json& message);
  // Sends a request and returns its id.
  std::int64_t request(std::string_view method, const nlohmann::json& params);
  void notify(std::string_view method, const nlohmann::json& params);

  // The next message from the server; none when it sent nothing in time or ended.
  std::optional<nlohmann::json> receive(
      std::chrono::milliseconds patience = std::chrono::seconds(10));
  // The reply to request `id`, skipping notifications; none as above.
  std::optional<nlohmann::json> reply_to(std::int64_t id);
  // The next notification of `method`, skipping others.
  std::optional<nlohmann::json> notification(std::string_view method);

  void close_input();
  // The exit status once the server has ended by itself; none when it had
  // to be killed after `patience`.
  std::optional<int> exit_status(std::chrono::milliseconds patience = std::chrono::seconds(10));

 private:
  bool fill(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int to_server_ = -1;
  int from_server_ = -1;
  std::string buffer_;
  std::int64_t last_id_ = 0;
};

}  // namespace test_support

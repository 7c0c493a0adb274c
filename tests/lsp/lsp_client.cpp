/*
 * Runs a server as a child process and exchanges JSON-RPC messages with it over two pipes.
 * Outgoing messages pass from request or notify through send, which adds the length header, to
 * send_raw. Incoming bytes are gathered in buffer_ by fill, and receive cuts one whole message at
 * a time from its front. reply_to and notification discard the messages they skip, so a test has
 * to ask for messages in the order they arrive.
 */
#include "tests/lsp/lsp_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace test_support {

lsp_client::lsp_client(const std::string& program, const std::vector<std::string>& arguments) {
  int in[2];
  int out[2];
  // Close-on-exec keeps the original pipe ends out of the server; the dup2 copies lose the flag
  // and survive. If the server held its own copy of in[1], closing our end would never show it the
  // end of its input.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    throw std::runtime_error("no pipes for the server");
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and buffered output copied from
    // the test process, and exit_status then reports 127.
    _exit(127);
  }
  close(in[0]);
  // While this process held the write end, reading would never see the end of the server's output.
  close(out[1]);
  to_server_ = in[1];
  from_server_ = out[0];
  // A server that ends early must fail the test, not kill it with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
}

lsp_client::~lsp_client() {
  // End of input lets the server finish by itself before the wait below resorts to killing it.
  // After an earlier exit_status, pid_ is -1 and nothing is waited for.
  close_input();
  if (from_server_ >= 0) close(from_server_);
  if (pid_ > 0) exit_status(std::chrono::seconds(5));
}

void lsp_client::send_raw(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(to_server_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void lsp_client::send(const nlohmann::json& message) {
  const std::string body = message.dump();
  send_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

std::int64_t lsp_client::request(std::string_view method, const nlohmann::json& params) {
  send({{"jsonrpc", "2.0"}, {"id", ++last_id_}, {"method", method}, {"params", params}});
  return last_id_;
}

void lsp_client::notify(std::string_view method, const nlohmann::json& params) {
  send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
}

// True only when bytes were added; a timeout, an error and the end of the output all give false.
bool lsp_client::fill(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd ready{from_server_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
  char bytes[65536];
  const ssize_t got = read(from_server_, bytes, sizeof bytes);
  if (got <= 0) return false;
  buffer_.append(bytes, static_cast<std::size_t>(got));
  return true;
}

// The deadline is set once, so all the partial reads of a message share it. Buffered bytes are
// tried first, since one read may bring several messages. With the header "Content-Length: 17",
// header_end is 18, the body starts at 22 and the message is whole at 39 bytes.
std::optional<nlohmann::json> lsp_client::receive(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const std::size_t header_end = buffer_.find("\r\n\r\n");
    if (header_end != std::string::npos) {
      const std::string header = buffer_.substr(0, header_end);
      const std::size_t length = std::stoul(header.substr(header.find(':') + 1));
      const std::size_t body_start = header_end + 4;
      if (buffer_.size() >= body_start + length) {
        nlohmann::json message = nlohmann::json::parse(buffer_.substr(body_start, length));
        buffer_.erase(0, body_start + length);
        return message;
      }
    }
    if (!fill(deadline)) return std::nullopt;
  }
}

std::optional<nlohmann::json> lsp_client::reply_to(std::int64_t id) {
  for (;;) {
    std::optional<nlohmann::json> message = receive();
    if (!message || (message->contains("id") && (*message)["id"] == id)) return message;
  }
}

std::optional<nlohmann::json> lsp_client::notification(std::string_view method) {
  for (;;) {
    std::optional<nlohmann::json> message = receive();
    if (!message || message->value("method", "") == method) return message;
  }
}

void lsp_client::close_input() {
  if (to_server_ >= 0) close(to_server_);
  to_server_ = -1;
}

// A server ended by a signal gives 128 plus its number, so 139 for signal 11. Once the child is
// reaped pid_ becomes -1, because the system may reuse the number, and later calls return none.
std::optional<int> lsp_client::exit_status(std::chrono::milliseconds patience) {
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      pid_ = -1;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return std::nullopt;
}

}  // namespace test_support

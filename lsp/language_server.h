#pragma once

// `kvr --lsp`: the Language Server Protocol over standard input and output.
// The server keeps the documents an editor has open, compiles each in memory
// after every change and publishes its reports, and answers completion,
// definition, references, hover and symbol requests.

#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/documents.h"

namespace kvr::lsp {

class language_server {
 public:
  explicit language_server(charset set, store_limits limits = {}) : documents_(set, limits) {}

  // Handles one message (its JSON text) and returns the messages to send,
  // in order. Any text is answered or dropped; nothing ends the server but
  // the "exit" notification.
  std::vector<nlohmann::json> handle(std::string_view body);
  // The same for a body that the server frees once it has read it, so that
  // a large document is not held once more while it is taken.
  std::vector<nlohmann::json> handle_and_free(std::string& body);
  // The answer to a message whose header could not be read.
  std::vector<nlohmann::json> unreadable_message() const;

  bool exit_requested() const { return exit_requested_; }
  // 0 once "exit" has followed "shutdown"; 1 for an exit without it.
  int exit_status() const { return exit_requested_ && shut_down_ ? 0 : 1; }

 private:
  using json = nlohmann::json;
  struct request_handler {
    std::string_view method;
    json (language_server::*reply)(const json& params);
  };
  struct notification_handler {
    std::string_view method;
    void (language_server::*take)(const json& params, std::vector<json>& out);
  };
  static const request_handler request_handlers[];
  static const notification_handler notification_handlers[];

  std::vector<json> replies_to(std::string_view body, std::string* freed);
  json request_reply(const json& id, std::string_view method, const json& params);
  void take_notification(std::string_view method, const json& params, std::vector<json>& out);

  json initialize(const json& params);
  json shutdown(const json& params);
  json completion(const json& params);
  json definition(const json& params);
  json references(const json& params);
  json hover(const json& params);
  json document_symbols(const json& params);

  void initialized(const json& params, std::vector<json>& out);
  void exit(const json& params, std::vector<json>& out);
  void did_open(const json& params, std::vector<json>& out);
  void did_change(const json& params, std::vector<json>& out);
  void did_close(const json& params, std::vector<json>& out);

  // The open document the parameters name; an error reply when it is not open.
  const document& named_document(const json& params) const;

  document_store documents_;
  bool initialized_ = false;
  bool shut_down_ = false;
  bool exit_requested_ = false;
  bool hierarchical_symbols_ = false;
};

// The whole run of `kvr --lsp`, whose sources are in `set`: messages from
// `in`, answers to `out`, complaints to `err`. Returns the exit status; 10
// when memory ran out where the server could not refuse the message alone.
int run_language_server(charset set, std::istream& in, std::ostream& out, std::ostream& err);

// Memory that runs out where nothing can catch it (the JSON library
// allocates while it destroys a value) ends the process with status 10 and
// a message on standard error, as it ends the compiler, rather than in a crash.
void end_on_exhausted_memory();

}  // namespace kvr::lsp

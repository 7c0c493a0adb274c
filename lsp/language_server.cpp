/*
 * Turns each JSON-RPC message into the messages to send back, and runs the loop that feeds it from
 * a stream. A body is parsed once in replies_to; a message with an id goes to request_reply, one
 * without to take_notification, and both look the method up by name in a table of member pointers.
 * The handlers share the document store and the flags that "initialize", "shutdown" and "exit"
 * set, which decide what is still accepted. A failure inside a handler travels as an exception and
 * becomes an error reply for a request or a log message for a notification.
 */
#include "lsp/language_server.h"

#include <unistd.h>

#include <exception>
#include <new>

#include "compiler/driver.h"
#include "lsp/message_framing.h"
#include "lsp/requests.h"

namespace kvr::lsp {

namespace {

// JSON-RPC's and the protocol's error codes.
constexpr int parse_error = -32700;
constexpr int invalid_request = -32600;
constexpr int method_not_found = -32601;
constexpr int invalid_params = -32602;
constexpr int internal_error = -32603;
constexpr int server_not_initialized = -32002;
constexpr int request_failed = -32803;

// A constant text, so that it can be printed without allocating when memory has run out.
constexpr std::string_view out_of_memory_message = "kvr: no more memory available\n";

// A request that cannot be answered as asked.
struct request_error {
  int code;
  std::string message;
};

json error_reply(const json& id, int code, std::string_view message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

json log_message(std::string_view text) {
  return {{"jsonrpc", "2.0"},
          {"method", "window/logMessage"},
          {"params", {{"type", 1}, {"message", "kvr: " + std::string(text)}}}};
}

// The reference points into `params`, so it is good only while they live. A missing key or a value
// that is no string throws a json::exception, which the callers' dispatcher turns into an error
// reply or a log message.
const std::string& uri_param(const json& params) {
  return params.at("textDocument").at("uri").get_ref<const std::string&>();
}

std::vector<text_change> changes_param(const json& params) {
  std::vector<text_change> changes;
  for (const json& change : params.at("contentChanges")) {
    text_change& taken = changes.emplace_back();
    taken.text = change.at("text").get<std::string>();
    // A change without a range leaves `replaced` at its default; in the protocol its text is then
    // the whole new document.
    if (change.contains("range")) {
      const json& range = change.at("range");
      taken.replaced =
          text_change::range{position_param(range.at("start")), position_param(range.at("end"))};
    }
  }
  return changes;
}

// The document's version; 0 when the editor gives none.
std::int64_t version_param(const json& document) {
  const auto version = document.find("version");
  return version == document.end() || version->is_null() ? 0 : integer_param(*version);
}

}  // namespace

// The names are matched exactly, by a linear search. A new request needs an entry here and, where
// the protocol asks for it, a capability in the reply of initialize.
const language_server::request_handler language_server::request_handlers[] = {
    {"initialize", &language_server::initialize},
    {"shutdown", &language_server::shutdown},
    {"textDocument/completion", &language_server::completion},
    {"textDocument/definition", &language_server::definition},
    {"textDocument/references", &language_server::references},
    {"textDocument/hover", &language_server::hover},
    {"textDocument/documentSymbol", &language_server::document_symbols},
};

const language_server::notification_handler language_server::notification_handlers[] = {
    {"initialized", &language_server::initialized},
    {"exit", &language_server::exit},
    {"textDocument/didOpen", &language_server::did_open},
    {"textDocument/didChange", &language_server::did_change},
    {"textDocument/didClose", &language_server::did_close},
};

std::vector<nlohmann::json> language_server::handle(std::string_view body) {
  try {
    return replies_to(body, nullptr);
  } catch (const std::bad_alloc&) {
    // Only memory that runs out outside a handler's own catch gets here, for example while
    // parsing. The id may not be known by then, so the reply carries null.
    return {error_reply(nullptr, internal_error, "out of memory for a message")};
  }
}

std::vector<nlohmann::json> language_server::handle_and_free(std::string& body) {
  try {
    return replies_to(body, &body);
  } catch (const std::bad_alloc&) {
    return {error_reply(nullptr, internal_error, "out of memory for a message")};
  }
}

std::vector<nlohmann::json> language_server::replies_to(std::string_view body, std::string* freed) {
  std::vector<json> out;
  // With exceptions switched off, text that is not JSON gives a discarded value instead of a
  // throw.
  const json message = json::parse(body, nullptr, false);
  // Swapping gives the memory back, where clear() would keep the capacity. `body` may view this
  // very string, so nothing below may read it.
  if (freed) std::string().swap(*freed);
  if (message.is_discarded()) {
    out.push_back(error_reply(nullptr, parse_error, "the message is not JSON"));
    return out;
  }
  // On a value that is no object find returns end(), so arrays and plain numbers get as far as the
  // check below without a throw.
  const auto method = message.find("method");
  const auto id = message.find("id");
  const bool id_usable =
      message.is_object() && id != message.end() && (id->is_number_integer() || id->is_string());
  if (!message.is_object() || (method != message.end() && !method->is_string()) ||
      (id != message.end() && !id_usable)) {
    // A usable id is sent back even when the rest is wrong: id 9 with method 5 is refused under id
    // 9, while an id of {} is answered with null.
    out.push_back(error_reply(id_usable ? *id : json(nullptr), invalid_request,
                              "the message is no request or notification"));
    return out;
  }
  // A message without a method answers a request of ours; none are made.
  if (method == message.end()) return out;
  // Referred to, never copied: a copy of JSON recurses as deep as it nests.
  const json no_params = json::object();
  const auto given = message.find("params");
  const json& params = given != message.end() ? *given : no_params;
  if (id_usable) {
    out.push_back(request_reply(*id, method->get<std::string>(), params));
  } else {
    take_notification(method->get<std::string>(), params, out);
  }
  return out;
}

std::vector<nlohmann::json> language_server::unreadable_message() const {
  return {error_reply(nullptr, parse_error, "a message header without a usable Content-Length")};
}

nlohmann::json language_server::request_reply(const json& id, std::string_view method,
                                              const json& params) {
  try {
    // This check comes before the next one and before the search, so an early request for an
    // unknown method also gets -32002. After "shutdown" each request is refused, a second
    // "shutdown" included.
    if (!initialized_ && method != "initialize") {
      throw request_error{server_not_initialized, "initialize comes first"};
    }
    if (shut_down_) throw request_error{invalid_request, "the server has been shut down"};
    for (const request_handler& handler : request_handlers) {
      if (handler.method == method) {
        return {{"jsonrpc", "2.0"}, {"id", id}, {"result", (this->*handler.reply)(params)}};
      }
    }
    throw request_error{method_not_found, "no method " + std::string(method)};
  } catch (const request_error& error) {
    return error_reply(id, error.code, error.message);
  } catch (const json::exception& error) {
    return error_reply(id, invalid_params, error.what());
  } catch (const invalid_parameter& error) {
    return error_reply(id, invalid_params, error.what());
  } catch (const std::bad_alloc&) {
    return error_reply(id, internal_error, "out of memory");
  }
}

void language_server::take_notification(std::string_view method, const json& params,
                                        std::vector<json>& out) {
  // Before "initialize" every notification but "exit" is dropped.
  if (!initialized_ && method != "exit") return;
  try {
    for (const notification_handler& handler : notification_handlers) {
      if (handler.method == method) return (this->*handler.take)(params, out);
    }
  } catch (const json::exception& error) {
    out.push_back(log_message(std::string(method) + ": " + error.what()));
  } catch (const invalid_parameter& error) {
    out.push_back(log_message(std::string(method) + ": " + error.what()));
  } catch (const std::bad_alloc&) {
    out.push_back(log_message(std::string(method) + ": out of memory"));
  }
}

nlohmann::json language_server::initialize(const json& params) {
  if (initialized_) throw request_error{invalid_request, "already initialized"};
  initialized_ = true;
  // A client that leaves out a step of this path gets false, and with it the flat list of symbols.
  hierarchical_symbols_ = params.value(
      "/capabilities/textDocument/documentSymbol/hierarchicalDocumentSymbolSupport"_json_pointer,
      false);
  return {{"capabilities",
           {{"textDocumentSync", {{"openClose", true}, {"change", 1}}},
            {"completionProvider", {{"triggerCharacters", {"[", "("}}}},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"referencesProvider", true},
            {"documentSymbolProvider", true}}},
          {"serverInfo", {{"name", "kvr"}, {"version", PROGRAM_VERSION}}}};
}

nlohmann::json language_server::shutdown(const json&) {
  shut_down_ = true;
  return nullptr;
}

// Tells two failures apart: a document that is not in the store gives -32602, one that is open but
// was refused gives -32803 with the stored reason.
const document& language_server::named_document(const json& params) const {
  const std::string& uri = uri_param(params);
  const document* open = documents_.find(uri);
  if (!open) throw request_error{invalid_params, "no open document " + uri};
  if (!open->refused.empty()) throw request_error{request_failed, open->refused};
  return *open;
}

nlohmann::json language_server::completion(const json& params) {
  return completion_reply(named_document(params), params);
}

nlohmann::json language_server::definition(const json& params) {
  return definition_reply(uri_param(params), named_document(params), params);
}

nlohmann::json language_server::references(const json& params) {
  return references_reply(uri_param(params), named_document(params), params);
}

nlohmann::json language_server::hover(const json& params) {
  return hover_reply(named_document(params), params);
}

nlohmann::json language_server::document_symbols(const json& params) {
  return symbols_reply(uri_param(params), named_document(params), hierarchical_symbols_);
}

void language_server::initialized(const json&, std::vector<json>&) {}

// Only sets the flag; run_language_server tests it before it reads the next message.
void language_server::exit(const json&, std::vector<json>&) { exit_requested_ = true; }

void language_server::did_open(const json& params, std::vector<json>& out) {
  const json& opened = params.at("textDocument");
  const std::string& uri = uri_param(params);
  try {
    const document& open = documents_.open(uri, version_param(opened),
                                           opened.at("text").get_ref<const std::string&>());
    out.push_back(diagnostics_notification(uri, &open));
  } catch (const document_refused& refused) {
    out.push_back(refusal_notification(uri, refused.reason));
  }
}

void language_server::did_change(const json& params, std::vector<json>& out) {
  const std::string& uri = uri_param(params);
  const std::int64_t version = version_param(params.at("textDocument"));
  // The changes are read in full before the store is called, so a malformed one throws while the
  // document is still as it was.
  const document* changed = documents_.change(uri, version, changes_param(params));
  if (!changed) {
    out.push_back(log_message("a change to " + uri + ", which is not open"));
    return;
  }
  out.push_back(diagnostics_notification(uri, changed));
}

void language_server::did_close(const json& params, std::vector<json>& out) {
  const std::string& uri = uri_param(params);
  // Without a document the notification carries an empty list, which clears the reports the editor
  // still shows.
  if (documents_.close(uri)) out.push_back(diagnostics_notification(uri, nullptr));
}

int run_language_server(charset set, std::istream& in, std::ostream& out, std::ostream& err) {
  // Comes first so that the handler is in place before the server allocates anything.
  end_on_exhausted_memory();
  language_server server(set);
  try {
    while (!server.exit_requested()) {
      framed_message message = read_message(in);
      // Input that ends without "exit" leaves the loop too, and exit_status then gives 1.
      if (message.result == framed_message::outcome::end_of_input) break;
      const std::vector<nlohmann::json> replies = message.result == framed_message::outcome::message
                                                      ? server.handle_and_free(message.body)
                                                      : server.unreadable_message();
      for (const nlohmann::json& reply : replies) {
        // Bytes that are not valid UTF-8 are replaced. In the strict mode dump would throw a
        // json::exception, which nothing in this function catches.
        write_message(out, reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      }
      if (!out) {
        err << "kvr: the editor's end of standard output is closed\n";
        return 1;
      }
    }
  } catch (const std::bad_alloc&) {
    err << out_of_memory_message << std::flush;
    return exit_out_of_memory;
  }
  return server.exit_status();
}

void end_on_exhausted_memory() {
  std::set_terminate([] {
    // There is no current exception when terminate was called for another reason; the process then
    // aborts. Throwing it again is the way to learn its type.
    if (const std::exception_ptr failure = std::current_exception()) {
      try {
        std::rethrow_exception(failure);
      } catch (const std::bad_alloc&) {
        (void)!write(STDERR_FILENO, out_of_memory_message.data(), out_of_memory_message.size());
        // Leaves at once, without running destructors or exit handlers, which might allocate
        // again.
        _exit(exit_out_of_memory);
      } catch (...) {
      }
    }
    // A terminate handler must not return, so every failure other than exhausted memory ends here.
    std::abort();
  });
}

}  // namespace kvr::lsp

#pragma once

// The protocol's answers about one open document, as JSON.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lsp/documents.h"

namespace kvr::lsp {

using json = nlohmann::json;

// A parameter of the wrong kind; the request gets an InvalidParams error.
struct invalid_parameter : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An integer, clamped to 64 bits; anything else (a fraction too) throws
// invalid_parameter.
std::int64_t integer_param(const json& value);
// A Position object: {"line": L, "character": C}.
protocol_position position_param(const json& position);

// The reports published for a document at most, and one more that says how
// many follow: an editor's list of problems is read, not searched, and each
// report costs the server far more than the text it points at.
inline constexpr std::size_t max_published_reports = 1000;

// The reports of the document's text (or why it is not checked); an empty
// list for a closed document.
json diagnostics_notification(const std::string& uri, const document* open);
// Why a document that is not open is not checked, as its one report.
json refusal_notification(const std::string& uri, std::string_view reason);

// Each takes the request's parameters, which name a position where the
// request has one; a parameter of the wrong type throws json::exception or
// invalid_parameter.
json completion_reply(const document& open, const json& params);
json definition_reply(const std::string& uri, const document& open, const json& params);
json references_reply(const std::string& uri, const document& open, const json& params);
json hover_reply(const document& open, const json& params);
// `hierarchical`: the editor takes DocumentSymbol rather than SymbolInformation.
json symbols_reply(const std::string& uri, const document& open, bool hierarchical);

}  // namespace kvr::lsp

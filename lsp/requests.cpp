/*
 * Turns protocol parameters into places in the source text and query results back into JSON. A
 * request's position goes through position_param and the document's text to a byte place; the
 * query code finds byte ranges there, and range_json maps them back to line and character.
 * Diagnostics take another path: they come from the reports stored with the document's analysis,
 * not from a request. The functions keep no state between calls.
 */
#include "lsp/requests.h"

#include <algorithm>
#include <limits>
#include <span>

#include "lsp/completion.h"
#include "lsp/hover.h"
#include "lsp/label_queries.h"
#include "lsp/source_ranges.h"

namespace kvr::lsp {

namespace {

json position_json(protocol_position position) {
  return {{"line", position.line}, {"character", position.character}};
}

// The library makes an object of a braced list whose elements are all pairs that begin with a
// string; the replies here rely on that.
json range_json(const document_text& text, const byte_range& range) {
  return {{"start", position_json(text.to_protocol(range.start))},
          {"end", position_json(text.to_protocol(range.end))}};
}

json location_json(const std::string& uri, const document_text& text, const byte_range& range) {
  return {{"uri", uri}, {"range", range_json(text, range)}};
}

// at() throws json::exception when "position" is missing.
byte_place place_param(const document& open, const json& params) {
  return open.text.to_source(position_param(params.at("position")));
}

json locations_json(const std::string& uri, const document_text& text,
                    const std::vector<byte_range>& ranges) {
  json locations = json::array();
  for (const byte_range& range : ranges) locations.push_back(location_json(uri, text, range));
  return locations;
}

// The protocol's CompletionItemKind.
int completion_kind_code(completion_kind kind) {
  // A keyword leaves the switch for the return below. Without a default label the compiler can
  // warn about an enumerator that has no case.
  switch (kind) {
    case completion_kind::label:
      return 18;  // Reference
    case completion_kind::key_name:
      return 21;  // Constant
    case completion_kind::value:
      return 12;  // Value
    case completion_kind::keyword:
      break;
  }
  return 14;  // Keyword
}

// The protocol's SymbolKind.
int symbol_kind_code(label_kind kind) {
  switch (kind) {
    case label_kind::menu:
      return 23;  // Struct: a box of items
    case label_kind::button:
      return 24;  // Event: what a button press does
    case label_kind::cursor:
      return 13;  // Variable
    case label_kind::unknown:
      break;
  }
  return 20;  // Key
}

std::string symbol_detail(const label_outline_entry& entry) {
  // An unknown kind returns first, so ", not defined" is added only to a label whose kind is
  // known.
  if (entry.kind == label_kind::unknown) return "label of no definition";
  std::string detail(kind_word(entry.kind));
  if (!entry.defined) detail += ", not defined";
  return detail;
}

}  // namespace

std::int64_t integer_param(const json& value) {
  // This test comes first because is_number_integer() holds for unsigned values too, and reading
  // one above the signed range as int64 would turn it negative. 18446744073709551615 gives
  // 9223372036854775807 here.
  if (value.is_number_unsigned()) {
    return static_cast<std::int64_t>(std::min<std::uint64_t>(
        value.get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()));
  }
  // 1.0 is refused as well, since the library stores it as a floating-point number. Negative
  // integers pass.
  if (!value.is_number_integer()) throw invalid_parameter("an integer is expected");
  return value.get<std::int64_t>();
}

protocol_position position_param(const json& position) {
  return {integer_param(position.at("line")), integer_param(position.at("character"))};
}

// The one report of a document that is not checked, at its start.
json refusal_diagnostic(std::string_view reason) {
  // The range is empty. The reason goes out unconverted, so it has to be UTF-8 already: the
  // library's dump() throws on other bytes by default.
  const json start = position_json({0, 0});
  return {{"range", {{"start", start}, {"end", start}}},
          {"severity", static_cast<int>(severity::error)},
          {"source", "kvr"},
          {"message", reason}};
}

namespace {

// The report's message with its notes, each on a line of its own: every
// client shows the message, not every one the related information. A note
// with a place of its own says where.
std::string diagnostic_message(const source_report& report) {
  std::string message = report.message;
  for (const report_note& note : report.notes) {
    message += '\n';
    if (note.place) {
      message += std::to_string(note.place->line + 1) + ":" +
                 std::to_string(note.place->column + 1) + ": ";
    }
    message += note.message;
  }
  return message;
}

// The notes with a place of their own, as related information at it.
void add_related_notes(json& diagnostic, const std::string& uri, const document_text& text,
                       const source_report& report) {
  json related = json::array();
  for (const report_note& note : report.notes) {
    if (!note.place) continue;
    // A temporary report at the note's place lets report_range pick the range. The token anchor
    // makes it mark the item there, whatever the anchor of the report itself.
    const source_report at{report.level, note.message, *note.place, report_anchor::token, {}};
    related.push_back({{"location", location_json(uri, text, report_range(text, at))},
                       {"message", text.to_utf8(note.message)}});
  }
  if (!related.empty()) diagnostic["relatedInformation"] = related;
}

}  // namespace

// With a null `open` no version is sent and the list stays empty, which clears what the editor
// showed for the file.
json diagnostics_notification(const std::string& uri, const document* open) {
  json params = {{"uri", uri}, {"diagnostics", json::array()}};
  if (open) {
    params["version"] = open->version;
    if (!open->refused.empty()) params["diagnostics"].push_back(refusal_diagnostic(open->refused));
    const std::span<const source_report> reports = open->analysis.reports;
    // first() must not be asked for more than the span holds, hence the smaller of the two. With
    // 1200 reports, 1000 are shown and one warning at the range of reports[1000] says that 200
    // more follow; with exactly 1000 there is no warning.
    const std::size_t shown = std::min(reports.size(), max_published_reports);
    for (const source_report& report : reports.first(shown)) {
      json diagnostic = {{"range", range_json(open->text, report_range(open->text, report))},
                         {"severity", static_cast<int>(report.level)},
                         {"source", "kvr"},
                         {"message", open->text.to_utf8(diagnostic_message(report))}};
      add_related_notes(diagnostic, uri, open->text, report);
      params["diagnostics"].push_back(diagnostic);
    }
    // Where the reports that are not shown begin.
    if (shown < reports.size()) {
      params["diagnostics"].push_back(
          {{"range", range_json(open->text, report_range(open->text, reports[shown]))},
           {"severity", static_cast<int>(severity::warning)},
           {"source", "kvr"},
           {"message",
            std::to_string(reports.size() - shown) + " more reports from here on are not shown."}});
    }
  }
  return {{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", std::move(params)}};
}

json refusal_notification(const std::string& uri, std::string_view reason) {
  return {{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", uri}, {"diagnostics", json::array({refusal_diagnostic(reason)})}}}};
}

json completion_reply(const document& open, const json& params) {
  const byte_place place = place_param(open, params);
  const completion_list list = complete(open.text, place, open.analysis);
  // The edit runs from where the replaced text begins up to the cursor, so the part already typed
  // gives way to the whole label. One range serves all items.
  const json replaced = range_json(open.text, {list.replace_from, place});
  json items = json::array();
  for (const completion_item& item : list.items) {
    items.push_back({{"label", item.label},
                     {"kind", completion_kind_code(item.kind)},
                     {"detail", item.detail},
                     {"textEdit", {{"range", replaced}, {"newText", item.label}}}});
  }
  // false tells the editor that the list is complete, so it can filter the items itself while
  // typing goes on.
  return {{"isIncomplete", false}, {"items", items}};
}

json definition_reply(const std::string& uri, const document& open, const json& params) {
  const auto label = label_at(open.text, open.analysis, place_param(open, params));
  // No label at the place gives null, while a label gives an array, even when no definition is
  // found.
  if (!label) return nullptr;
  return locations_json(uri, open.text, definition_ranges(open.text, *label->label));
}

json references_reply(const std::string& uri, const document& open, const json& params) {
  const auto label = label_at(open.text, open.analysis, place_param(open, params));
  if (!label) return json::array();
  // A request without this field counts as false; a field of another type throws json::exception.
  const bool with_definitions = params.value("/context/includeDeclaration"_json_pointer, false);
  return locations_json(uri, open.text,
                        reference_ranges(open.text, *label->label, with_definitions));
}

json hover_reply(const document& open, const json& params) {
  const auto hover = hover_at(open.text, open.analysis, place_param(open, params));
  if (!hover) return nullptr;
  return {{"contents", {{"kind", "markdown"}, {"value", hover->markdown}}},
          {"range", range_json(open.text, hover->range)}};
}

json symbols_reply(const std::string& uri, const document& open, bool hierarchical) {
  json symbols = json::array();
  for (const label_outline_entry& entry : label_outline(open.text, open.analysis)) {
    const std::string name = open.text.to_utf8(entry.name);
    const int kind = symbol_kind_code(entry.kind);
    if (hierarchical) {
      // The outline has one range per label, so it serves both as the whole symbol and as the part
      // to select; the protocol wants the second to lie within the first.
      const json range = range_json(open.text, entry.range);
      symbols.push_back({{"name", name},
                         {"detail", symbol_detail(entry)},
                         {"kind", kind},
                         {"range", range},
                         {"selectionRange", range}});
    } else {
      symbols.push_back({{"name", name},
                         {"kind", kind},
                         {"location", location_json(uri, open.text, entry.range)}});
    }
  }
  return symbols;
}

}  // namespace kvr::lsp

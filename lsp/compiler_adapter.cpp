#include "lsp/compiler_adapter.h"

#include <sstream>
#include <unordered_map>

#include "compiler/compilation.h"
#include "image/writer.h"
#include "language/labels.h"
#include "language/menus.h"
#include "source/message_format.h"

namespace kvr::lsp {

namespace {

byte_place place_of(const source_place& place) {
  return {static_cast<std::size_t>(place.line - 1), place.column - 1};
}

std::optional<menu_box> box_of(const menu_definition& menu, const option_block& options) {
  // A menu wider than the screen is an error and is never framed.
  if (menu.width > max_menu_width) return std::nullopt;
  std::vector<std::string> lines;
  lines.push_back(menu.title.value_or(""));
  for (const menu_item& item : menu.items) lines.push_back(item.text.value_or(""));
  lines.push_back(menu.footer.value_or(""));
  const box_corner corner = menu_corner(menu, options);
  return menu_box_from_image(std::move(lines), corner.column, corner.row, options[reverse_video]);
}

std::vector<label_symbol> labels_of(const definition_state& defs) {
  std::vector<label_symbol> labels;
  std::unordered_map<const label_entry*, std::size_t> index;
  for (const label_entry& entry : defs.labels) {
    index.emplace(&entry, labels.size());
    label_symbol& label = labels.emplace_back();
    label.name = entry.name;
    label.kind = entry.kind;
    if (auto* const* menu = std::get_if<menu_definition*>(&entry.definition)) {
      label.menu = box_of(**menu, defs.options);
    }
  }
  for (const label_mention& mention : defs.label_mentions) {
    labels[index.at(mention.label)].sites.push_back({place_of(mention.place), mention.use});
  }
  return labels;
}

// The end-of-source label reports have no place of their own: an unused
// label's goes to its definition, an undefined label's to its first use.
struct label_report_place {
  std::size_t label;
  label_use preferred;
};

std::unordered_map<std::string, label_report_place> label_report_places(
    const definition_state& defs) {
  std::unordered_map<std::string, label_report_place> places;
  std::size_t i = 0;
  for (const label_entry& entry : defs.labels) {
    if (entry.ref_count == 0) {
      places.emplace(format_message(label_not_referenced, {entry.name}),
                     label_report_place{i, label_use::definition});
    }
    if (std::holds_alternative<std::monostate>(entry.definition)) {
      places.emplace(format_message(label_not_defined, {entry.name}),
                     label_report_place{i, label_use::reference});
    }
    ++i;
  }
  return places;
}

std::optional<byte_place> site_of(const label_symbol& label, label_use preferred) {
  std::optional<byte_place> found;
  for (const label_site& site : label.sites) {
    if (site.use == preferred) {
      found = site.place;
      // The definition that holds the label is its last; a use, the first.
      if (preferred != label_use::definition) break;
    }
  }
  if (!found && !label.sites.empty()) found = label.sites.front().place;
  return found;
}

source_report placed_report(
    const report_record& record, const std::vector<label_symbol>& labels,
    const std::unordered_map<std::string, label_report_place>& label_reports) {
  source_report report{
      record.error ? severity::error : severity::warning, record.message, {}, report_anchor::token};
  if (record.place) {
    report.place = place_of(*record.place);
    return report;
  }
  if (const auto label = label_reports.find(record.message); label != label_reports.end()) {
    if (auto site = site_of(labels[label->second.label], label->second.preferred)) {
      report.place = *site;
      report.anchor = report_anchor::label_name;
      return report;
    }
  }
  // Any other report without a place concerns the statement being read.
  if (record.statement) {
    report.place = place_of(*record.statement);
    report.anchor = report_anchor::keyword_before;
  }
  return report;
}

}  // namespace

source_analysis analyze_source(std::string_view source) {
  std::istringstream in{std::string(source)};
  // The printed form of the reports is not wanted: their records are.
  std::ostream discarded(nullptr);
  compile_options options;
  options.keep_label_mentions = true;
  compilation run(in, discarded, options);
  std::vector<report_record> records;
  run.report().record_into(records);
  source_analysis analysis;
  analysis.generated = run.compile();

  const definition_state& defs = run.definitions();
  analysis.labels = labels_of(defs);
  const auto label_reports = label_report_places(defs);
  for (const report_record& record : records) {
    analysis.reports.push_back(placed_report(record, analysis.labels, label_reports));
  }
  return analysis;
}

}  // namespace kvr::lsp

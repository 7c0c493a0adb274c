#include "lsp/compiler_adapter.h"

#include <new>
#include <unordered_map>

#include "compiler/compilation.h"
#include "compiler/host_streams.h"
#include "compiler/report_records.h"
#include "image/menu_lines.h"
#include "image/writer.h"
#include "language/labels.h"
#include "language/menus.h"
#include "source/message_format.h"

namespace kvr::lsp {

namespace {

byte_place place_of(const source_place& place) {
  return {static_cast<std::size_t>(place.line - 1), place.column - 1};
}

// A menu line as the writer frames it.
std::string framed(const stored_text& text, int width, frame_style style) {
  std::string line(static_cast<std::size_t>(width), ' ');
  frame_line(line, text ? std::optional(text.view()) : std::nullopt, style);
  return line;
}

std::optional<menu_box> box_of(const menu_definition& menu, const option_block& options) {
  // A menu wider than the screen is an error and is never framed.
  if (menu.width > max_menu_width) return std::nullopt;
  std::vector<std::string> lines;
  lines.push_back(framed(menu.title, menu.width, frame_style::top));
  for (const menu_item& item : menu.items()) {
    lines.push_back(framed(item.text, menu.width, frame_style::item));
  }
  if (menu.has_exit_item) lines.push_back(framed(menu.exit_text, menu.width, frame_style::item));
  lines.push_back(framed(menu.footer, menu.width, frame_style::bottom));
  const box_corner corner = menu_corner(menu, options);
  return menu_box_from_image(std::move(lines), corner.column, corner.row, options[reverse_video]);
}

std::vector<label_symbol> labels_of(const definition_state& defs) {
  // The menu that each label names: the last one defined under it.
  std::unordered_map<const label_entry*, const menu_definition*> menu_of;
  for (const menu_definition& menu : defs.menus) {
    if (menu.label) menu_of[menu.label] = &menu;
  }
  std::vector<label_symbol> labels;
  std::unordered_map<const label_entry*, std::size_t> index;
  for (const label_entry& entry : defs.labels) {
    index.emplace(&entry, labels.size());
    label_symbol& label = labels.emplace_back();
    label.name = entry.name();
    label.kind = entry.kind;
    if (const auto menu = menu_of.find(&entry); menu != menu_of.end()) {
      label.menu = box_of(*menu->second, defs.options);
    }
  }
  for (const label_mention& mention : defs.label_mentions) {
    labels[index.at(mention.label)].sites.push_back({place_of(mention.place), mention.use});
  }
  return labels;
}

// The compiler places every report it can, the end-of-source reports about
// a label at the label's use or definition among them.
source_report placed_report(const report_record& record) {
  source_report report{record.error ? severity::error : severity::warning,
                       record.message,
                       {},
                       report_anchor::token,
                       {}};
  for (const kvr::report_note& note : record.notes) {
    report.notes.push_back(
        {note.message, note.place ? std::optional(place_of(*note.place)) : std::nullopt});
  }
  if (record.place) {
    report.place = place_of(*record.place);
    return report;
  }
  // Any other report without a place concerns the statement being read.
  if (record.statement) {
    report.place = place_of(*record.statement);
    report.anchor = report_anchor::keyword_before;
  }
  return report;
}

}  // namespace

source_analysis analyze_source(std::string_view source, charset set) {
  memory_source bytes(source);
  // The printed form of the reports is not wanted: their records are.
  discarding_sink discarded;
  compile_options options;
  options.keep_label_mentions = true;
  options.charset = set;
  compilation run(bytes, discarded, options);
  report_collector records;
  run.report().record_into(records);
  source_analysis analysis;
  program_bytes program;
  analysis.generated = run.compile(program);
  // The reports have said so; the server ends the run as for any exhausted memory.
  if (run.out_of_memory()) throw std::bad_alloc();

  const definition_state& defs = run.definitions();
  analysis.labels = labels_of(defs);
  for (const report_record& record : records.records()) {
    analysis.reports.push_back(placed_report(record));
  }
  return analysis;
}

}  // namespace kvr::lsp

#include "language/labels.h"

#include <limits>

namespace kvr {

namespace {

std::string folded_name(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace

label_entry* find_label(parser& p) {
  const std::optional<std::string> name = p.scan.read_name();
  if (!name) {
    p.error_at_cursor("Required label not found");
    return nullptr;
  }
  std::string key = folded_name(*name);
  if (auto found = p.defs.label_index.find(key); found != p.defs.label_index.end()) {
    return found->second;
  }
  label_entry& entry = p.defs.labels.emplace_back();
  entry.name = *name;
  p.defs.label_index.emplace(std::move(key), &entry);
  return &entry;
}

void take_label_prefix(parser& p) {
  p.defs.pending_label = find_label(p);
  p.scan.expect_literal(":");
}

void define_label(parser& p, label_kind kind, labelled_definition definition) {
  label_entry& label = *p.defs.pending_label;
  if (!std::holds_alternative<std::monostate>(label.definition)) {
    p.error_at_cursor("Label defined multiple times");
  }
  if (label.kind != label_kind::unknown && label.kind != kind) {
    p.error_at_cursor("Label definition different from reference");
  }
  label.kind = kind;
  std::visit([&label](auto* record) { label.definition = record; }, definition);
}

label_entry* take_pending_label(parser& p, label_kind kind, labelled_definition definition,
                                std::string_view unlabeled_warning) {
  label_entry* label = p.defs.pending_label;
  if (label) {
    define_label(p, kind, definition);
  } else {
    p.warning_at_cursor(unlabeled_warning);
  }
  return label;
}

label_entry* reference_label(parser& p, label_kind kind) {
  label_entry* label = find_label(p);
  if (!label) {
    p.scan.expect_literal(")");
    return nullptr;
  }
  if (label->kind != label_kind::unknown && label->kind != kind) {
    p.error_at_cursor("Label references different items");
  }
  label->kind = kind;
  if (label->ref_count < std::numeric_limits<std::uint8_t>::max()) ++label->ref_count;
  p.scan.expect_literal(")");
  return label;
}

void check_labels(parser& p) {
  for (const label_entry& label : p.defs.labels) {
    if (label.ref_count == 0) {
      p.report.clear_suppression();
      p.report.report_warning_plain("Label %s is not referenced", {label.name});
    }
    if (std::holds_alternative<std::monostate>(label.definition)) {
      p.report.clear_suppression();
      p.report.report_error_plain("Label %s is not defined", {label.name});
    }
  }
}

}  // namespace kvr

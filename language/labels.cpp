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

// The name about to be read: find_label reads it after the same blanks.
source_place name_place(parser& p) {
  p.scan.skip_blanks();
  return p.scan.cursor().file_place();
}

void note_mention(definition_state& defs, label_entry* label, source_place place, label_use use) {
  if (defs.keep_label_mentions && label) defs.label_mentions.push_back({label, place, use});
}

// The pending label's prefix is its latest one: nothing but other prefixes
// can come between a prefix and the definition that takes it.
void note_definition(definition_state& defs, label_entry& label) {
  auto& mentions = defs.label_mentions;
  for (auto mention = mentions.rbegin(); mention != mentions.rend(); ++mention) {
    if (mention->label == &label && mention->use == label_use::prefix) {
      mention->use = label_use::definition;
      return;
    }
  }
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
  const source_place place = name_place(p);
  p.defs.pending_label = find_label(p);
  note_mention(p.defs, p.defs.pending_label, place, label_use::prefix);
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
  note_definition(p.defs, label);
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
  const source_place place = name_place(p);
  label_entry* label = find_label(p);
  note_mention(p.defs, label, place, label_use::reference);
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
      p.report.report_warning_plain(label_not_referenced, {label.name});
    }
    if (std::holds_alternative<std::monostate>(label.definition)) {
      p.report.clear_suppression();
      p.report.report_error_plain(label_not_defined, {label.name});
    }
  }
}

}  // namespace kvr

#include "language/labels.h"

#include <algorithm>
#include <limits>

namespace kvr {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return fold(static_cast<unsigned char>(x)) == fold(static_cast<unsigned char>(y));
         });
}

}  // namespace

label_entry* label_named(parser& p, std::string_view name) {
  return find_or_add(
      p.defs.labels, p.defs.label_index, hash_of_name(name),
      [&](const label_entry& label) { return same_name(label.name(), name); },
      [&](label_entry& label) {
        label.name_length = static_cast<std::uint8_t>(name.size());
        std::copy(name.begin(), name.end(), label.name_text.begin());
      });
}

label_entry* find_label(parser& p) {
  const std::optional<std::string_view> name = p.scan.read_name();
  if (!name) {
    p.error_at_cursor("Required label not found");
    return nullptr;
  }
  return label_named(p, *name);
}

void take_label_prefix(parser& p) {
  p.defs.pending_label = find_label(p);
  p.scan.expect_literal(":");
}

void define_label(parser& p, label_kind kind) {
  label_entry& label = *p.defs.pending_label;
  if (label.defined) p.error_at_cursor("Label defined multiple times");
  if (label.kind != label_kind::unknown && label.kind != kind) {
    p.error_at_cursor("Label definition different from reference");
  }
  label.kind = kind;
  label.defined = true;
}

label_entry* take_pending_label(parser& p, label_kind kind, text_view unlabeled_warning) {
  label_entry* label = p.defs.pending_label;
  if (label) {
    define_label(p, kind);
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
      p.report.report_warning_plain("Label %s is not referenced", {label.name()});
    }
    if (!label.defined) {
      p.report.clear_suppression();
      p.report.report_error_plain("Label %s is not defined", {label.name()});
    }
  }
}

}  // namespace kvr

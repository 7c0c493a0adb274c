#include "language/labels.h"

#include <algorithm>
#include <limits>

#include "language/report_notes.h"

namespace kvr {

namespace {

// Letters without regard to case; names whose hashes agree are nearly always
// spelt alike, so folding waits for a byte that differs.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y && fold(x) != fold(y)) return false;
  }
  return true;
}

void note_mention(definition_state& defs, label_entry* label, source_place place, label_use use) {
  if (!defs.keep_label_mentions || !label) return;
  if (label_mention* mention = defs.label_mentions.add()) *mention = {label, place, use};
}

// The pending label's prefix is its latest one: nothing but other prefixes
// can come between a prefix and the definition that takes it.
void note_definition(definition_state& defs, label_entry& label) {
  if (!defs.keep_label_mentions) return;
  for (std::size_t i = defs.label_mentions.size(); i-- > 0;) {
    label_mention& mention = defs.label_mentions[i];
    if (mention.label == &label && mention.use == label_use::prefix) {
      mention.use = label_use::definition;
      return;
    }
  }
}

// How a note names a kind of definition (notes are not built for DOS).
[[maybe_unused]] std::string_view kind_name(label_kind kind) {
  switch (kind) {
    case label_kind::button:
      return "button";
    case label_kind::cursor:
      return "cursor";
    case label_kind::menu:
      return "menu";
    default:
      return "label";
  }
}

// Where the name about to be read begins: find_label reads it after the same blanks.
source_place name_place(parser& p) {
  p.scan.skip_blanks();
  return p.scan.place();
}

// Notes the prefix naming `label` at `place`: where the definition that
// takes it is named, and a mention when mentions are kept.
void note_label_prefix(parser& p, label_entry* label, source_place place) {
  p.defs.pending_label_place = place;
  if (label && !label->defined && !label->referenced()) label->place = place;
  note_mention(p.defs, label, place, label_use::prefix);
}

// The entry of `name`, created when it is new.
label_entry* label_named(parser& p, scanner::name name) {
  return find_or_add(
      p.defs.labels, p.defs.label_index, name.hash,
      [&](const label_entry& label) { return same_name(label.name(), name.text); },
      [&](label_entry& label) {
        label.name_length = static_cast<std::uint8_t>(name.text.size());
        std::copy(name.text.begin(), name.text.end(), label.name_text.begin());
      });
}

}  // namespace

label_entry* find_label(parser& p) {
  const std::optional<scanner::name> name = p.scan.read_name();
  if (!name) {
    p.error_at_cursor("Required label not found");
    note_found(p, "a label");
    return nullptr;
  }
  return label_named(p, *name);
}

void take_label_prefix(parser& p) {
  const source_place place = name_place(p);
  p.defs.pending_label = find_label(p);
  note_label_prefix(p, p.defs.pending_label, place);
  p.scan.expect_literal(":");
}

void define_label(parser& p, label_kind kind) {
  label_entry& label = *p.defs.pending_label;
  if (label.defined) {
    p.error_at_cursor("Label defined multiple times");
    if constexpr (notes_built) {
      const source_place first = label.first_definition;
      p.report.note(&first, "label '%s' is defined first here", {label.name()});
    }
  } else if constexpr (notes_built) {
    label.first_definition = p.defs.pending_label_place;
  }
  if (label.kind != label_kind::unknown && label.kind != kind) {
    p.error_at_cursor("Label definition different from reference");
    if constexpr (notes_built) {
      p.report.note(nullptr, "label '%s' is referred to as a %s, and defined here as a %s",
                    {label.name(), kind_name(label.kind), kind_name(kind)});
    }
  }
  label.kind = kind;
  label.defined = true;
  if (!label.referenced()) label.place = p.defs.pending_label_place;
  note_definition(p.defs, label);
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
  const source_place place = name_place(p);
  label_entry* label = find_label(p);
  note_mention(p.defs, label, place, label_use::reference);
  if (!label) {
    p.scan.close_group();
    return nullptr;
  }
  if (label->kind != label_kind::unknown && label->kind != kind) {
    p.error_at_cursor("Label references different items");
    if constexpr (notes_built) {
      p.report.note(nullptr, "label '%s' names a %s, and a %s is referred to here",
                    {label->name(), kind_name(label->kind), kind_name(kind)});
    }
  }
  label->kind = kind;
  if (!label->referenced()) label->place = place;
  if (label->ref_count < std::numeric_limits<std::uint8_t>::max()) ++label->ref_count;
  p.scan.close_group();
  return label;
}

void check_labels(parser& p) {
  for (const label_entry& label : p.defs.labels) {
    if (!label.referenced()) {
      p.report.clear_suppression();
      p.report.report_warning_about(label.place, label_not_referenced, {label.name()});
    }
    if (!label.defined) {
      p.report.clear_suppression();
      p.report.report_error_about(label.place, label_not_defined, {label.name()});
    }
  }
}

}  // namespace kvr

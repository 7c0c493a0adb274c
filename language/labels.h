#pragma once

#include "language/parser.h"

namespace kvr {

// Reads a label name and returns its entry, created at its first mention;
// reports "Required label not found" and returns none when no name stands
// there (none also when memory ran out).
label_entry* find_label(parser& p);

// The entry of `name` (at most 12 characters), created when it is new.
label_entry* label_named(parser& p, std::string_view name);

// A name followed directly by ":" in front of a statement.
void take_label_prefix(parser& p);
// Notes the prefix naming `label` at `place` when mentions are kept (for the
// dispatcher, which reads a prefix's name itself).
void note_label_prefix(parser& p, label_entry* label, source_place place);

// Gives the pending label to the definition the caller has just created.
void define_label(parser& p, label_kind kind);

// Reads "name )" after the caller's "(" and counts a reference of `kind`.
label_entry* reference_label(parser& p, label_kind kind);

// The end-of-source reports about one label; "%s" is its name.
inline constexpr text_view label_not_referenced = "Label %s is not referenced";
inline constexpr text_view label_not_defined = "Label %s is not defined";

// End-of-source checks: every label referenced and defined.
void check_labels(parser& p);

// Labels of a definition statement: the pending label, or `unlabeled_warning`.
label_entry* take_pending_label(parser& p, label_kind kind, text_view unlabeled_warning);

}  // namespace kvr

#pragma once

#include "language/parser.h"

namespace kvr {

// Reads a label name and returns its entry, created at its first mention;
// reports "Required label not found" and returns none when no name stands
// there (none also when memory ran out).
label_entry* find_label(parser& p);

// A name followed directly by ":" in front of a statement: it becomes the
// pending label.
void take_label_prefix(parser& p);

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

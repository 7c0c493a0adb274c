#pragma once

#include "language/parser.h"

namespace kvr {

using labelled_definition = std::variant<cursor_definition*, button_definition*, menu_definition*>;

// Reads a label name and returns its entry, created at its first mention;
// reports "Required label not found" and returns none when no name stands there.
label_entry* find_label(parser& p);

// A name followed directly by ":" in front of a statement.
void take_label_prefix(parser& p);

// Gives the pending label to `definition` (which the caller has just created).
void define_label(parser& p, label_kind kind, labelled_definition definition);

// Reads "name )" after the caller's "(" and counts a reference of `kind`.
label_entry* reference_label(parser& p, label_kind kind);

// The end-of-source reports about one label; "%s" is its name.
inline constexpr std::string_view label_not_referenced = "Label %s is not referenced";
inline constexpr std::string_view label_not_defined = "Label %s is not defined";

// End-of-source checks: every label referenced and defined.
void check_labels(parser& p);

// Labels of a definition statement: the pending label, or `unlabeled_warning`.
label_entry* take_pending_label(parser& p, label_kind kind, labelled_definition definition,
                                std::string_view unlabeled_warning);

}  // namespace kvr

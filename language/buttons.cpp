// The button statement: a labelled list of actions.
#include "language/labels.h"
#include "language/statement_parsers.h"

namespace kvr {

void parse_button(parser& p) {
  button_definition* button = p.defs.buttons.add();
  if (!button) return;
  button->label = take_pending_label(p, label_kind::button, "Unlabeled Button definition");
  p.scan.open_group();
  read_actions(p, *button);
}

}  // namespace kvr

#pragma once

#include "compiler/reports.h"
#include "language/definitions.h"
#include "language/scanner.h"

namespace kvr {

// What every statement parser works with: the scanner it reads through, the
// reports it makes, and the definition state it fills.
struct parser {
  scanner& scan;
  reports& report;
  definition_state& defs;
};

}  // namespace kvr

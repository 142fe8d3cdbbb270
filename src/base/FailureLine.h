#pragma once

#include <ostream>
#include <string>

#include "base/Failure.h"

namespace qx {

// The place of a failure: its file (or `fallbackFile` when it names none), then its line and
// column when `withPosition` or when it has a line.
void printFailurePlace(std::ostream& out, const Failure& failure, const std::string& fallbackFile,
                       bool withPosition);

// The batch commands' one failure line: "qxrun: FILE:LINE:COLUMN: REASON", made printable.
void printFailure(std::ostream& err, const Failure& failure, const std::string& fallbackFile);

}  // namespace qx

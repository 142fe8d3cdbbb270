#include "batch/FailureLine.h"

namespace qx {

void printFailurePlace(std::ostream& out, const Failure& failure, const std::string& fallbackFile,
                       bool withPosition) {
  out << (failure.file().empty() ? fallbackFile : failure.file());
  if (withPosition || failure.line() > 0) out << ':' << failure.line() << ':' << failure.column();
}

void printFailure(std::ostream& err, const Failure& failure, const std::string& fallbackFile) {
  err << "qxrun: ";
  printFailurePlace(err, failure, fallbackFile, false);
  err << ": " << failure.what() << '\n';
}

}  // namespace qx

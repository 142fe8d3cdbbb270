#include "base/FailureLine.h"

#include <sstream>

#include "base/Printable.h"

namespace qx {

void printFailurePlace(std::ostream& out, const Failure& failure, const std::string& fallbackFile,
                       bool withPosition) {
  out << (failure.file().empty() ? fallbackFile : failure.file());
  if (withPosition || failure.line() > 0) out << ':' << failure.line() << ':' << failure.column();
}

void printFailure(std::ostream& err, const Failure& failure, const std::string& fallbackFile) {
  std::ostringstream line;
  printFailurePlace(line, failure, fallbackFile, false);
  line << ": " << failure.what();
  err << "qxrun: " << printable(line.str()) << '\n';
}

}  // namespace qx

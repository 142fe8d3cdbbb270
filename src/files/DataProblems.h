#pragma once

#include <functional>
#include <string>

namespace qx {

// Where the loaders tell of data that they take as it comes although it names nothing or
// breaks a stated maximum (a link end that is no node, a truck number beyond the header's
// count, ...). The interactive program passes none; the `check` command lists them.
struct DataProblem {
  std::string file;
  long line = 0;
  long column = 0;
  std::string message;
};
using DataProblems = std::function<void(const DataProblem&)>;

}  // namespace qx

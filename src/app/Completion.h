#pragma once

#include <string>

namespace qx {

// The bash completion of qxrun, made from the command table: the commands, each command's
// options, the values of options with a fixed set of choices, directories or files for the
// options that name one, and the data files in the order each command takes them, by their
// extension in any letter case.
std::string completionScript();

}  // namespace qx

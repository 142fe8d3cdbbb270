#pragma once

#include <string>
#include <string_view>

#include "app/CommandTable.h"

namespace qx {

// The help texts and the manual page, written from the command table.

// `qxrun --help`: every usage line, the program's options, the keys and the exit statuses.
std::string programHelpText();
// `qxrun COMMAND --help`.
std::string commandHelpText(const CommandHelp& command);
// The manual page qxrun(1) in roff, from the same texts plus the environment and files.
std::string manualPage(std::string_view version);

}  // namespace qx

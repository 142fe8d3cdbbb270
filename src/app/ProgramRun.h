#pragma once

#include "app/ProgramOptions.h"

namespace qx {

// The program on the host the options ask for, from the title screen until it ends. Its
// options name no files, or the two files of the viewer, which then runs instead. Gives the
// status the program ends with; a mistake on the command line is a UsageError.
int runProgram(const ProgramOptions& options);

// The viewer on the network and traffic files of the options, on the host they ask for.
int runViewerProgram(const ProgramOptions& options);

}  // namespace qx

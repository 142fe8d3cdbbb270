// qxrun: the truck-traffic simulation. Reads the command line and hands it to
// runCommandLine (app/CommandDispatch.h), which runs the program, the viewer or a batch
// command.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/CommandDispatch.h"
#include "files/OutputFile.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Standard output goes through a buffer that remembers why a write failed: output that did
  // not arrive (a full disk, a closed pipe) is a failure, said once at the end.
  qx::DescriptorOutputBuffer standardOutput(STDOUT_FILENO);
  std::streambuf* previous = std::cout.rdbuf(&standardOutput);
  int status = qx::runCommandLine(args);
  std::cout.flush();
  std::cout.rdbuf(previous);
  if (standardOutput.error() != 0) {
    std::cerr << "qxrun: standard output: " << qx::systemReason(standardOutput.error()) << '\n';
    if (status == 0) status = 1;
  }
  return status;
}

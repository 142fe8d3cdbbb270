// Writes the manual page qxrun(1) from the texts that `qxrun --help` prints.
// Usage: qxrun-manpage VERSION OUTPUT

#include <fstream>
#include <iostream>

#include "app/Usage.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: qxrun-manpage VERSION OUTPUT\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << qx::manualPage(argv[1]);
  out.close();
  if (!out) {
    std::cerr << "qxrun-manpage: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}

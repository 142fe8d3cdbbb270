// Writes the bash completion of qxrun from its command table.
// Usage: qxrun-completion OUTPUT

#include <fstream>
#include <iostream>

#include "app/Completion.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: qxrun-completion OUTPUT\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << qx::completionScript();
  out.close();
  if (!out) {
    std::cerr << "qxrun-completion: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}

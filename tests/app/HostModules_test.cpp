// Which host modules qxrun loads: none for the batch commands and scripted runs.

#include <cstdlib>

#include "BatchSupport.h"

namespace qx::test {
namespace {

// The libraries the dynamic loader reports loading while qxrun runs with `arguments`.
std::string librariesLoaded(const std::string& arguments, const fs::path& directory) {
  TempDirectory scratch;
  const fs::path log = scratch.path() / "libs";
  const std::string command = "cd '" + directory.string() +
                              "' && LD_DEBUG=libs '" QXRUN_BINARY "' " + arguments +
                              " </dev/null >/dev/null 2>'" + log.string() + "'";
  std::system(command.c_str());
  return readFile(log);
}

TEST(HostModules, BatchCommandsAndScriptedRunsLoadNeitherTheWindowNorTheTerminal) {
  TempDirectory dir;
  dir.write("empty.keys", "");
  fs::copy_file(sampleData() / "AFRICA.NET", dir.path() / "AFRICA.NET");
  fs::copy_file(sampleData() / "AFRICA.TRA", dir.path() / "AFRICA.TRA");
  for (const char* arguments :
       {"--version", "--help", "network AFRICA.NET", "schedule AFRICA.NET AFRICA.TRA",
        "check AFRICA.NET AFRICA.TRA", "--keys empty.keys --snap-dir .",
        "--data . --keys empty.keys --snap-dir . --ui headless",
        "view AFRICA.NET AFRICA.TRA --keys empty.keys --snap-dir ."}) {
    const std::string loaded = librariesLoaded(arguments, dir.path());
    ASSERT_NE(loaded.find("libc.so"), std::string::npos) << arguments << ": no loader report";
    for (const char* library : {"qxrun-window", "qxrun-terminal", "libSDL2", "libtinfo",
                                "libncurses", "libX11", "libasound"}) {
      EXPECT_EQ(loaded.find(library), std::string::npos) << arguments << " loads " << library;
    }
  }
  // The terminal, asked for, is loaded (and refuses: standard input is no terminal).
  const std::string terminal = librariesLoaded("--ui terminal --mute", dir.path());
  EXPECT_NE(terminal.find("qxrun-terminal.so"), std::string::npos);
  EXPECT_EQ(terminal.find("qxrun-window"), std::string::npos);
}

}  // namespace
}  // namespace qx::test

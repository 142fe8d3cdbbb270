// A program ended by SIGTERM, SIGINT or SIGHUP leaves none of its temporary files behind,
// and still ends by that signal.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "files/OutputFile.h"
#include "terminal/SignalGuard.h"

namespace qx::test {
namespace {

namespace fs = std::filesystem;

// The hidden temporary files (".NAME.tmpPID-N") anywhere under `directory`.
std::vector<std::string> temporaries(const fs::path& directory) {
  std::vector<std::string> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(directory, error);
       it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    if (name.starts_with(".") && name.find(".tmp") != std::string::npos) found.push_back(name);
  }
  return found;
}

pid_t startQxrun(const std::vector<std::string>& args, const fs::path& directory) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Signals ignored by whoever started the tests would stay ignored across exec.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    std::vector<char*> argv{const_cast<char*>(QXRUN_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(QXRUN_BINARY, argv.data());
    ::_exit(127);
  }
  return pid;
}

// Stops the child at a moment its temporary file exists; false when it ended first.
bool stopWhileWriting(pid_t pid, const fs::path& directory) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    if (!temporaries(directory).empty()) {
      ::kill(pid, SIGSTOP);
      if (!temporaries(directory).empty()) return true;
      ::kill(pid, SIGCONT);  // it was put in place meanwhile: catch the next one
    }
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return false;
}

TEST(TemporaryCleanup, ASignalMidWriteLeavesNoTemporary) {
  TempDirectory region;
  const std::string make =
      std::string("'" QXRUN_GENREGION "' --links 20000 --trucks 2000 --out '") +
      region.path().string() + "'";
  ASSERT_EQ(std::system(make.c_str()), 0);
  const std::string net = (region.path() / "GEN.NET").string();
  const std::string tra = (region.path() / "GEN.TRA").string();
  struct Case {
    std::vector<std::string> args;
    int signal;
  };
  const Case cases[] = {
      {{"report", net, tra, "--out", "page.html"}, SIGTERM},
      {{"report", net, tra, "--out", "page.html"}, SIGINT},
      {{"render", net, tra, "--out", "frames", "--gif", "all.gif"}, SIGTERM},
      {{"render", net, tra, "--out", "frames", "--gif", "all.gif"}, SIGHUP},
      {{"render", net, tra, "--out", "frames", "--gif", "all.gif"}, SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " and signal " + std::to_string(c.signal));
    // A small page can be written before it is seen; each try catches it more likely.
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
      TempDirectory out;
      const pid_t pid = startQxrun(c.args, out.path());
      if (!stopWhileWriting(pid, out.path())) continue;
      caught = true;
      ::kill(pid, c.signal);
      ::kill(pid, SIGCONT);
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
      EXPECT_EQ(temporaries(out.path()), std::vector<std::string>());
      EXPECT_FALSE(fs::exists(out.path() / "page.html"));
      EXPECT_FALSE(fs::exists(out.path() / "all.gif"));
    }
    EXPECT_TRUE(caught) << "never found the temporary file while it was written";
  }
}

// The terminal's own signal guard and the temporaries' handler work together whichever is
// installed first: the temporary goes, the terminal is given back, the signal ends the run.
TEST(TemporaryCleanup, ComposesWithTheTerminalSignalGuard) {
  for (const bool guardFirst : {true, false}) {
    SCOPED_TRACE(guardFirst ? "guard first" : "temporary first");
    TempDirectory dir;
    const std::string target = (dir.path() / "out.txt").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::signal(SIGTERM, SIG_DFL);
      if (guardFirst) terminal::installHandlers();
      OutputFile file(target);
      file.write("partial");
      if (!guardFirst) terminal::installHandlers();
      ::raise(SIGTERM);
      ::_exit(3);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(temporaries(dir.path()), std::vector<std::string>());
    EXPECT_FALSE(fs::exists(target));
  }
}

}  // namespace
}  // namespace qx::test

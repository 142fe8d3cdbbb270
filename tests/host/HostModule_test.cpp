#include "host/HostModule.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "TempDirectory.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// A module runs as whoever starts qxrun: one that someone else could have changed is never
// loaded. The module here is no real one, so a module that passes fails at the loader.
TEST(HostModule, RefusedWhenAnyoneElseCouldChangeIt) {
  struct Case {
    const char* what;
    mode_t directoryMode, moduleMode;
    bool link;
    uid_t owner;  // 0: as made
    std::string reason;
  };
  const Case cases[] = {
      {"kept to its owner", 0755, 0644, false, 0, "cannot load"},
      {"module writable by its group", 0755, 0664, false, 0, "writable by others than its owner"},
      {"module writable by anyone", 0755, 0646, false, 0, "writable by others than its owner"},
      {"directory writable by its group", 0775, 0644, false, 0, "writable by others"},
      {"directory writable by anyone", 0757, 0644, false, 0, "writable by others"},
      {"module a symbolic link", 0755, 0644, true, 0, "not a regular file"},
      {"module owned by someone else", 0755, 0644, false, 65534, "owned by user 65534"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.owner != 0 && ::geteuid() != 0) continue;  // only root can give a file away
    test::TempDirectory scratch;
    const fs::path directory = scratch.path() / "lib";
    scratch.write("lib/real.so", "not a module");
    const fs::path module = directory / "qxrun-terminal.so";
    if (c.link) {
      fs::create_symlink("real.so", module);
    } else {
      fs::rename(directory / "real.so", module);
    }
    ASSERT_EQ(::chmod(module.c_str(), c.moduleMode) + ::chmod(directory.c_str(), c.directoryMode),
              0);
    if (c.owner != 0) {
      ASSERT_EQ(::chown(module.c_str(), c.owner, 0), 0);
    }
    std::string whyNot;
    EXPECT_EQ(loadHostModuleFrom(directory, "terminal", HostOptions{}, whyNot), nullptr);
    EXPECT_NE(whyNot.find(c.reason), std::string::npos) << whyNot;
    EXPECT_EQ(whyNot.starts_with("refused "), c.reason != "cannot load") << whyNot;
    ::chmod(directory.c_str(), 0755);
  }
}

}  // namespace
}  // namespace qx

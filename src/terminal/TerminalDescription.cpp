// The terminfo header defines many short macros (lines, columns, ...), so it is kept to this
// file and comes after everything else.
#include "terminal/TerminalDescription.h"

#include "host/Keys.h"
#include "terminal/KeyDecoder.h"

#include <curses.h>
#include <term.h>

namespace qx {
namespace {

// A string capability, empty when the terminal lacks it.
std::string capability(const char* name) {
  const char* value = tigetstr(name);
  // curses marks a cancelled capability with the address -1.
  // NOLINTNEXTLINE(performance-no-int-to-ptr)
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

}  // namespace

TerminalDescription readTerminalDescription(int fd) {
  TerminalDescription description;
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) return description;
  description.found = true;
  description.enterFullScreen = capability("smcup");
  description.leaveFullScreen = capability("rmcup");
  description.colours = tigetnum("colors");
  struct Named {
    const char* name;
    Key key;
  };
  static constexpr Named keyCapabilities[] = {
      {"kcuu1", Key::up},     {"kcud1", Key::down}, {"kcub1", Key::left}, {"kcuf1", Key::right},
      {"khome", Key::home},   {"kend", Key::end},   {"kpp", Key::pageUp}, {"knp", Key::pageDown},
      {"kich1", Key::insert}, {"kdch1", Key::del},
  };
  for (const Named& key : keyCapabilities) {
    std::string bytes = capability(key.name);
    if (!bytes.empty()) description.keys.emplace_back(bytes, keyText(key.key));
  }
  for (int number = 1; number <= 10; ++number) {
    std::string bytes = capability(("kf" + std::to_string(number)).c_str());
    if (!bytes.empty()) {
      description.keys.emplace_back(bytes, keyText(functionKey(number)));
    }
  }
  del_curterm(cur_term);
  return description;
}

}  // namespace qx

// The terminfo header defines many short macros (lines, columns, ...), so it is kept to this
// file and comes after everything else.
#include "terminal/TerminalDescription.h"

#include "terminal/KeyDecoder.h"

#include <curses.h>
#include <term.h>

namespace qx {
namespace {

// A string capability, empty when the terminal lacks it.
std::string capability(const char* name) {
  const char* value = tigetstr(name);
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
    char scan;
  };
  static constexpr Named keyCapabilities[] = {
      {"kcuu1", scanCode::up},    {"kcud1", scanCode::down},   {"kcub1", scanCode::left},
      {"kcuf1", scanCode::right}, {"khome", scanCode::home},   {"kend", scanCode::end},
      {"kpp", scanCode::pageUp},  {"knp", scanCode::pageDown}, {"kich1", scanCode::insert},
      {"kdch1", scanCode::del},
  };
  for (const Named& key : keyCapabilities) {
    std::string bytes = capability(key.name);
    if (!bytes.empty()) description.keys.emplace_back(bytes, extendedKey(key.scan));
  }
  for (int number = 1; number <= 10; ++number) {
    std::string bytes = capability(("kf" + std::to_string(number)).c_str());
    if (!bytes.empty()) {
      description.keys.emplace_back(bytes,
                                    extendedKey(static_cast<char>(scanCode::f1 + number - 1)));
    }
  }
  del_curterm(cur_term);
  return description;
}

}  // namespace qx

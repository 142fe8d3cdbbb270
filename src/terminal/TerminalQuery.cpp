#include "terminal/TerminalQuery.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <vector>

namespace qx {
namespace {

constexpr char escape = '\x1b';
constexpr std::size_t longestAnswer = 256;  // longer escape sequences are no answer of ours

std::vector<int> numbersOf(std::string_view parameters) {
  std::vector<int> numbers;
  int value = 0;
  bool digits = false;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      value = value < 100000 ? value * 10 + (c - '0') : value;
      digits = true;
    } else {
      numbers.push_back(digits ? value : 0);
      value = 0;
      digits = false;
    }
  }
  numbers.push_back(digits ? value : 0);
  return numbers;
}

}  // namespace

std::string abilityQueries(bool kitty) {
  // A one-pixel image that is only checked, never stored or shown; one stored, edited and
  // deleted, of which only the edit is answered; then the cell size
  // (CSI 16 t), the text area size (CSI 14 t) and the device attributes (CSI c).
  const std::string kittyQueries =
      "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
      "\x1b_Ga=t,i=32,s=1,v=1,f=24,q=2;AAAA\x1b\\"
      "\x1b_Ga=f,r=1,i=32,x=0,y=0,s=1,v=1,f=24;AAAA\x1b\\"
      "\x1b_Ga=d,d=I,i=32,q=2\x1b\\";
  return (kitty ? kittyQueries : std::string()) + "\x1b[16t\x1b[14t\x1b[c";
}

bool insideMultiplexer(const char* tmux, const char* term) {
  if (tmux != nullptr && *tmux != '\0') return true;
  const std::string_view name = term != nullptr ? term : "";
  return name.starts_with("tmux") || name.starts_with("screen");
}

std::string tmuxPassthrough(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 64 + 16);
  std::size_t at = 0;
  for (std::size_t begin = bytes.find("\x1b_G"); begin != std::string_view::npos;
       begin = bytes.find("\x1b_G", at)) {
    const std::size_t end = bytes.find("\x1b\\", begin + 3);
    if (end == std::string_view::npos) break;
    out.append(bytes, at, begin - at);
    out += "\x1bPtmux;";
    for (std::size_t i = begin; i < end + 2; ++i) {
      if (bytes[i] == escape) out += escape;
      out += bytes[i];
    }
    out += "\x1b\\";
    at = end + 2;
  }
  out.append(bytes, at);
  return out;
}

bool takeQueryAnswers(std::string& bytes, TerminalAbilities& abilities, std::string& other) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != escape) {
      other += bytes[i++];
      continue;
    }
    if (i + 1 >= bytes.size()) break;  // unfinished
    const char kind = bytes[i + 1];
    if (kind == '_') {
      // An application program command: the kitty answer "_Gi=31;OK", ended by ESC \.
      const std::size_t end = bytes.find("\x1b\\", i + 2);
      if (end == std::string::npos) {
        if (bytes.size() - i > longestAnswer) {
          other += bytes[i++];
          continue;
        }
        break;
      }
      const std::string_view body(bytes.data() + i + 2, end - i - 2);
      const bool ok = body.find(";OK") != std::string_view::npos;
      if (body.starts_with("Gi=31;") && ok) abilities.kitty = true;
      if (body.starts_with("Gi=32;") && ok) abilities.kittyFrames = true;
      i = end + 2;
      continue;
    }
    if (kind == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
      if (end >= bytes.size()) {
        if (bytes.size() - i > longestAnswer) {
          other += bytes[i++];
          continue;
        }
        break;
      }
      const std::string_view parameters(bytes.data() + i + 2, end - i - 2);
      const char final = bytes[end];
      if (final == 'c' && parameters.starts_with('?')) {
        for (int attribute : numbersOf(parameters.substr(1))) {
          if (attribute == 4) abilities.sixel = true;
        }
        abilities.answered = true;
      } else if (final == 't' && !parameters.empty() && parameters.front() != '?') {
        std::vector<int> numbers = numbersOf(parameters);
        if (numbers.size() == 3 && numbers[0] == 6) {
          abilities.cellHeight = numbers[1];
          abilities.cellWidth = numbers[2];
        } else if (numbers.size() == 3 && numbers[0] == 4) {
          abilities.areaHeight = numbers[1];
          abilities.areaWidth = numbers[2];
        }
      } else {
        other.append(bytes, i, end + 1 - i);  // a key's sequence
      }
      i = end + 1;
      continue;
    }
    other += bytes[i++];
  }
  bytes.erase(0, i);
  return abilities.answered;
}

TerminalAbilities queryTerminal(int inputFd, int outputFd, int timeoutMs, std::string& other,
                                bool askKitty) {
  TerminalAbilities abilities;
  const std::string queries = abilityQueries(askKitty);
  std::size_t written = 0;
  while (written < queries.size()) {
    ssize_t n = ::write(outputFd, queries.data() + written, queries.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return abilities;
    written += static_cast<std::size_t>(n);
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string pending;
  while (!abilities.answered) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    struct pollfd ready = {inputFd, POLLIN, 0};
    int got = ::poll(&ready, 1, static_cast<int>(left));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0 || !(ready.revents & POLLIN)) break;
    char buffer[1024];
    ssize_t n = ::read(inputFd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    takeQueryAnswers(pending, abilities, other);
  }
  other += pending;
  return abilities;
}

}  // namespace qx

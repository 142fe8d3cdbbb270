/*
 * Keeps the one terminal session in plain globals and fixed buffers filled ahead of time, so that
 * entering and leaving the screen need no allocation. savedModes, rawModes and the screen bytes
 * must be set before the screen is entered. sessionState settles who acts: giveBack exchanges it
 * for free and resumeScreen swaps stopped for taken, so of several callers only one does the work.
 * Collected standard error is replayed after the screen has been left.
 */
#include "terminal/TerminalSession.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qx::terminal {

std::atomic<int> sessionState{sessionFree};
struct termios savedModes;
struct termios rawModes;
int wakeRead = -1, wakeWrite = -1;
volatile sig_atomic_t interruptSignalled = 0;
volatile sig_atomic_t sizeChanged = 0;
volatile sig_atomic_t resumed = 0;

namespace {

char enterBytes[256];
std::size_t enterLength = 0;
char leaveBytes[256];
std::size_t leaveLength = 0;

int savedStandardError = -1;
int collectedStandardError = -1;
constexpr std::size_t longestReplay = 1 << 20;

// Bytes past `capacity` are dropped, so each sequence must fit its 256-byte buffer.
void copyBytes(const std::string& text, char* into, std::size_t& length, std::size_t capacity) {
  length = std::min(text.size(), capacity);
  std::memcpy(into, text.data(), length);
}

// Descriptor 2 is put back first, so that new messages go to the terminal and not into the file
// being read. With savedStandardError at -1 a second call returns at once.
void replayStandardError() {
  if (savedStandardError < 0) return;
  ::dup2(savedStandardError, STDERR_FILENO);
  ::close(savedStandardError);
  savedStandardError = -1;
  if (collectedStandardError < 0) return;
  ::lseek(collectedStandardError, 0, SEEK_SET);
  char buffer[4096];
  std::size_t total = 0;
  for (;;) {
    ssize_t got = ::read(collectedStandardError, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // Stops after 1 MiB, which is 256 full reads of 4096 bytes.
    if (got <= 0 || total >= longestReplay) break;
    writeAll(STDERR_FILENO, buffer, static_cast<std::size_t>(got));
    total += static_cast<std::size_t>(got);
  }
  ::close(collectedStandardError);
  collectedStandardError = -1;
}

}  // namespace

void setScreenBytes(const std::string& enter, const std::string& leave) {
  copyBytes(enter, enterBytes, enterLength, sizeof enterBytes);
  copyBytes(leave, leaveBytes, leaveLength, sizeof leaveBytes);
}

void writeAll(int fd, const char* data, std::size_t length) {
  int stalls = 0;
  while (length > 0) {
    ssize_t written = ::write(fd, data, length);
    if (written > 0) {
      data += written;
      length -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // Each stall waits up to 100 ms and the 50th gives up, so a blocked terminal costs about 5
    // seconds of waiting in all.
    if (written < 0 && errno == EAGAIN && ++stalls < 50) {
      struct pollfd ready = {fd, POLLOUT, 0};
      ::poll(&ready, 1, 100);
      continue;
    }
    return;  // the terminal is gone; nothing more can be shown
  }
}

void wake() {
  // A signal handler may interrupt code that is about to read errno, so its value is restored.
  int saved = errno;
  if (wakeWrite >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeWrite, &byte, 1);
  }
  errno = saved;
}

void leaveScreen() {
  // The bytes go out before the modes change; TCSADRAIN waits until they have been transmitted.
  writeAll(outputFd, leaveBytes, leaveLength);
  ::tcsetattr(inputFd, TCSADRAIN, &savedModes);
}

void enterScreen() {
  ::tcsetattr(inputFd, TCSADRAIN, &rawModes);
  writeAll(outputFd, enterBytes, enterLength);
}

void giveBack() {
  int state = sessionState.exchange(sessionFree);
  // A stopped session skips the screen bytes and only has its standard error replayed.
  if (state == sessionTaken) leaveScreen();
  if (state != sessionFree) replayStandardError();
}

void resumeScreen() {
  int expected = sessionStopped;
  if (sessionState.compare_exchange_strong(expected, sessionTaken)) {
    enterScreen();
    resumed = 1;
    wake();
  }
}

void collectStandardError() {
  // This also ends a repeated call, since descriptor 2 is then the memory file and the saved copy
  // must not be overwritten.
  if (!::isatty(STDERR_FILENO)) return;  // redirected: leave it where it goes
  int collector = ::memfd_create("qxrun-stderr", MFD_CLOEXEC);
  if (collector < 0) return;
  int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved < 0 || ::dup2(collector, STDERR_FILENO) < 0) {
    if (saved >= 0) ::close(saved);
    ::close(collector);
    return;
  }
  savedStandardError = saved;
  collectedStandardError = collector;
}

}  // namespace qx::terminal

#include "terminal/TerminalHost.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "terminal/KeyDecoder.h"
#include "terminal/TerminalDescription.h"
#include "terminal/TerminalQuery.h"
#include "terminal/TerminalRenderer.h"

// Provided by the sanitizer runtime when there is one: lets a sanitizer's fatal report end
// with the terminal given back.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace qx {
namespace {

// ---------------------------------------------------------------------------------------
// The terminal session: taking the terminal over and giving it back. Everything here may
// run in a signal handler, so it uses only async-signal-safe calls on data prepared
// beforehand.

constexpr int inputFd = STDIN_FILENO;
constexpr int outputFd = STDOUT_FILENO;

enum SessionState : int { sessionFree = 0, sessionTaken = 1, sessionStopped = 2 };
std::atomic<int> sessionState{sessionFree};

struct termios savedModes;  // the terminal's modes as the program found them
struct termios rawModes;
char enterBytes[256];
std::size_t enterLength = 0;
char leaveBytes[256];
std::size_t leaveLength = 0;

// Standard error, while it is the terminal, is collected in a memory file and written out
// after the terminal has been given back, so that messages neither scribble over the
// screen nor vanish with it.
int savedStandardError = -1;
int collectedStandardError = -1;
constexpr std::size_t longestReplay = 1 << 20;

int wakeRead = -1, wakeWrite = -1;  // self-pipe: signals wake the waiting poll()
volatile sig_atomic_t interruptSignalled = 0;
volatile sig_atomic_t sizeChanged = 0;
volatile sig_atomic_t resumed = 0;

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
    if (written < 0 && errno == EAGAIN && ++stalls < 50) {
      struct pollfd ready = {fd, POLLOUT, 0};
      ::poll(&ready, 1, 100);
      continue;
    }
    return;  // the terminal is gone; nothing more can be shown
  }
}

void wake() {
  int saved = errno;
  if (wakeWrite >= 0) {
    char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wakeWrite, &byte, 1);
  }
  errno = saved;
}

void leaveScreen() {
  writeAll(outputFd, leaveBytes, leaveLength);
  ::tcsetattr(inputFd, TCSADRAIN, &savedModes);
}

void enterScreen() {
  ::tcsetattr(inputFd, TCSADRAIN, &rawModes);
  writeAll(outputFd, enterBytes, enterLength);
}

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
    if (got <= 0 || total >= longestReplay) break;
    writeAll(STDERR_FILENO, buffer, static_cast<std::size_t>(got));
    total += static_cast<std::size_t>(got);
  }
  ::close(collectedStandardError);
  collectedStandardError = -1;
}

// Gives the terminal back for good: screen, modes, standard error. Safe to call any number
// of times, from anywhere.
void giveBack() {
  int state = sessionState.exchange(sessionFree);
  if (state == sessionTaken) leaveScreen();
  if (state != sessionFree) replayStandardError();
}

void copyBytes(const std::string& text, char* into, std::size_t& length, std::size_t capacity) {
  length = std::min(text.size(), capacity);
  std::memcpy(into, text.data(), length);
}

// ---------------------------------------------------------------------------------------
// Signals.

constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int otherSignals[] = {SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
struct sigaction previousActions[NSIG];
bool installed[NSIG] = {};
std::terminate_handler previousTerminate = nullptr;

// SIGTERM, SIGHUP, SIGQUIT and the faults: give the terminal back, then let the signal do
// what it did before the program took the terminal (end the program, or a sanitizer's
// report).
void onFatalSignal(int signal, siginfo_t* info, void*) {
  giveBack();
  ::sigaction(signal, &previousActions[signal], nullptr);
  bool fault = signal != SIGTERM && signal != SIGHUP && signal != SIGQUIT && signal != SIGABRT;
  // A fault raised by the hardware repeats when the handler returns; one that was sent
  // must be sent again.
  if (!fault || info == nullptr || info->si_code <= 0) ::raise(signal);
}

void onInterrupt(int) {
  interruptSignalled = 1;
  wake();
}

void onWindowChange(int) {
  sizeChanged = 1;
  wake();
}

void resumeScreen() {
  int expected = sessionStopped;
  if (sessionState.compare_exchange_strong(expected, sessionTaken)) {
    enterScreen();
    resumed = 1;
    wake();
  }
}

// Ctrl+Z from outside (the keyboard's Ctrl+Z is a key here): give the terminal back, stop,
// and take it again when continued.
void onStop(int) {
  int saved = errno;
  int expected = sessionTaken;
  if (sessionState.compare_exchange_strong(expected, sessionStopped)) leaveScreen();
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  ::sigemptyset(&defaultAction.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &defaultAction, &ours);
  sigset_t stop;
  ::sigemptyset(&stop);
  ::sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  // Continued.
  ::sigaction(SIGTSTP, &ours, nullptr);
  resumeScreen();
  errno = saved;
}

// Continued after a stop that the program did not see coming (SIGSTOP): the shell may have
// reset the terminal's modes, so set them again and redraw.
void onContinue(int) {
  int saved = errno;
  if (sessionState.load() == sessionTaken) {
    enterScreen();
    resumed = 1;
    wake();
  }
  errno = saved;
}

void install(int signal, void (*handler)(int), void (*infoHandler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  ::sigemptyset(&action.sa_mask);
  if (infoHandler != nullptr) {
    action.sa_sigaction = infoHandler;
    action.sa_flags = SA_SIGINFO;
  } else {
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
  }
  struct sigaction previous {};
  ::sigaction(signal, nullptr, &previous);
  // A signal the program was started to ignore (nohup, a background job) stays ignored.
  if (previous.sa_handler == SIG_IGN && signal != SIGWINCH && signal != SIGCONT) return;
  if (::sigaction(signal, &action, &previousActions[signal]) == 0) installed[signal] = true;
}

void onTerminate() {
  giveBack();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

void onExit() {
  giveBack();
}

void installHandlers() {
  for (int signal : endingSignals) install(signal, nullptr, onFatalSignal);
  for (int signal : faultSignals) install(signal, nullptr, onFatalSignal);
  install(SIGINT, onInterrupt, nullptr);
  install(SIGWINCH, onWindowChange, nullptr);
  install(SIGTSTP, onStop, nullptr);
  install(SIGCONT, onContinue, nullptr);
  previousTerminate = std::set_terminate(onTerminate);
  static bool atExitRegistered = false;
  if (!atExitRegistered) {
    std::atexit(onExit);
    if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(onExit);
    atExitRegistered = true;
  }
}

void uninstallHandlers() {
  auto restore = [](int signal) {
    if (installed[signal]) ::sigaction(signal, &previousActions[signal], nullptr);
    installed[signal] = false;
  };
  for (int signal : endingSignals) restore(signal);
  for (int signal : faultSignals) restore(signal);
  for (int signal : otherSignals) restore(signal);
  std::set_terminate(previousTerminate);
}

void collectStandardError() {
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

// ---------------------------------------------------------------------------------------
// The host.

constexpr auto escapeWait = std::chrono::milliseconds(50);
using Clock = std::chrono::steady_clock;
constexpr char ctrlZ = 26;

// Ctrl+Z: the terminal is given back and the program stops, as the terminal's own
// suspend key would do; it takes the terminal again when continued (onStop). A program
// started where stopping is ignored (no job control to continue it) goes on.
void suspendProgram() {
  if (!installed[SIGTSTP]) return;
  ::kill(0, SIGTSTP);
}

// How the terminal shows the graphics screen: as the user asked, else by what it answers.
struct GraphicsChoice {
  GraphicsProtocol protocol = GraphicsProtocol::blocks;
  int cellWidth = 0, cellHeight = 0;
  bool awaitingAnswers = false;  // the answers did not come in time: strip late ones
};

// The cell size in pixels from the kernel's idea of the window, 0 when it has none.
std::pair<int, int> kernelCellSize() {
  struct winsize size {};
  if (::ioctl(outputFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) {
    return {0, 0};
  }
  return {size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row};
}

GraphicsChoice chooseGraphics(const std::string& wanted, const char* term, std::string& input) {
  GraphicsChoice choice;
  if (wanted == "blocks") return choice;
  // The Linux console has no pixels to offer and may print what it does not understand.
  const bool linuxConsole = term != nullptr && std::string_view(term).starts_with("linux");
  if (linuxConsole && wanted == "auto") return choice;
  TerminalAbilities abilities = queryTerminal(inputFd, outputFd, queryTimeoutMs, input);
  choice.awaitingAnswers = !abilities.answered;
  auto [kernelWidth, kernelHeight] = kernelCellSize();
  if (abilities.cellWidth > 0 && abilities.cellHeight > 0) {
    choice.cellWidth = abilities.cellWidth;
    choice.cellHeight = abilities.cellHeight;
  } else if (kernelWidth > 0 && kernelHeight > 0) {
    choice.cellWidth = kernelWidth;
    choice.cellHeight = kernelHeight;
  } else {
    struct winsize size {};
    if (abilities.areaWidth > 0 && ::ioctl(outputFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
        size.ws_row > 0) {
      choice.cellWidth = abilities.areaWidth / size.ws_col;
      choice.cellHeight = abilities.areaHeight / size.ws_row;
    }
  }
  const bool cellSizeKnown = choice.cellWidth > 0 && choice.cellHeight > 0;
  if (wanted == "kitty" || (wanted == "auto" && abilities.kitty)) {
    choice.protocol = GraphicsProtocol::kitty;
  } else if (wanted == "sixel" || (wanted == "auto" && abilities.sixel && cellSizeKnown)) {
    choice.protocol = GraphicsProtocol::sixel;
    if (!cellSizeKnown) {  // asked for sixel by name: assume the common 8 x 16 cell
      choice.cellWidth = 8;
      choice.cellHeight = 16;
    }
  }
  return choice;
}

class TerminalHost : public Host {
 public:
  TerminalHost(const HostOptions& options, const TerminalDescription& description,
               ColourDepth depth, BlockSet blocks)
      : options_(options), decoder_(description.keys), renderer_(depth, blocks) {
    readSize();
  }

  // Takes the graphics choice and the bytes that came in with the answers.
  void startGraphics(const GraphicsChoice& choice, const std::string& input) {
    renderer_.usePixels(choice.protocol, choice.cellWidth, choice.cellHeight);
    awaitingAnswers_ = choice.awaitingAnswers;
    if (!input.empty()) take(input);
  }

  ~TerminalHost() override {
    giveBack();
    uninstallHandlers();
    ::close(wakeRead);
    ::close(wakeWrite);
    wakeRead = wakeWrite = -1;
  }

  KeyEvent takeKey(const Display& display, int timeoutMs) override {
    if (break_) return KeyEvent::breakKey();
    present(display);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pump(0, &display);
    for (;;) {
      if (break_) return KeyEvent::breakKey();
      if (!keys_.empty()) {
        std::string key = std::move(keys_.front());
        keys_.pop_front();
        return KeyEvent::key(std::move(key));
      }
      int waitMs = -1;
      if (timeoutMs >= 0) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return KeyEvent::none();
        waitMs = static_cast<int>(left.count());
      }
      pump(waitMs, &display);
    }
  }

  void queueTone(double, double) override {
    // The terminal's bell has no pitch and no length: one bell per tone.
    if (!options_.mute && sessionState.load() == sessionTaken) writeAll(outputFd, "\a", 1);
  }

  double clockSeconds() override {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
  }

  void waitUntil(const Display& display, double untilS) override {
    present(display);
    while (!break_) {
      double leftS = untilS - clockSeconds();
      if (!(leftS > 0)) return;
      pump(static_cast<int>(std::ceil(std::min(leftS, 60.0) * 1000)), &display);
    }
  }

  bool breakPending() override {
    if (!break_) pump(0, nullptr);
    return break_;
  }

  void finish(const Display&) override { giveBack(); }

 private:
  void readSize() {
    struct winsize size {};
    if ((::ioctl(outputFd, TIOCGWINSZ, &size) == 0 || ::ioctl(inputFd, TIOCGWINSZ, &size) == 0) &&
        size.ws_col > 0 && size.ws_row > 0) {
      width_ = size.ws_col;
      height_ = size.ws_row;
      return;
    }
    width_ = minimumTerminalWidth;
    height_ = minimumTerminalHeight;
  }

  void present(const Display& display) {
    if (sessionState.load() != sessionTaken) return;
    std::string bytes = renderer_.update(display, width_, height_);
    if (!bytes.empty()) writeAll(outputFd, bytes.data(), bytes.size());
  }

  // The break key, or the end of all input: the program ends at its next key or text
  // output, and waiting keys are dropped.
  void pressBreak() {
    break_ = true;
    keys_.clear();
  }

  // Waits up to `timeoutMs` (-1: as long as it takes) for input or a signal, then takes
  // what has come: keys into the queue, the break key, a new terminal size.
  void pump(int timeoutMs, const Display* display) {
    if (decoder_.pending()) {
      auto left =
          std::chrono::ceil<std::chrono::milliseconds>(lastByte_ + escapeWait - Clock::now());
      int escapeMs = static_cast<int>(std::max<long>(left.count(), 0));
      timeoutMs = timeoutMs < 0 ? escapeMs : std::min(timeoutMs, escapeMs);
    }
    struct pollfd fds[2] = {{inputFd, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    int ready = ::poll(fds, 2, timeoutMs);
    if (ready < 0 && errno != EINTR) {
      pressBreak();  // nothing to wait on any more
      return;
    }
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      while (::read(wakeRead, drain, sizeof drain) > 0) {
      }
    }
    if (interruptSignalled) {
      interruptSignalled = 0;
      pressBreak();
    }
    if (sizeChanged || resumed) {
      sizeChanged = 0;
      resumed = 0;
      readSize();
      auto [cellWidth, cellHeight] = kernelCellSize();
      if (cellWidth > 0 && cellHeight > 0) renderer_.setCellSize(cellWidth, cellHeight);
      renderer_.invalidate();
      if (display != nullptr) present(*display);
    }
    if (ready > 0 && (fds[0].revents & POLLNVAL)) pressBreak();  // standard input was closed
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buffer[4096];
      ssize_t got = ::read(inputFd, buffer, sizeof buffer);
      if (got > 0) {
        take(std::string(buffer, static_cast<std::size_t>(got)));
      } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
        pressBreak();  // the terminal has gone away: end as by the break key
      }
    }
    std::vector<KeyEvent> events;
    if (decoder_.pending() && Clock::now() - lastByte_ >= escapeWait) decoder_.flush(events);
    takeEvents(events, display);
  }

  // Bytes from the terminal: keys, and answers to the start-up questions that came late.
  void take(std::string bytes) {
    if (awaitingAnswers_) {
      lateAnswers_ += bytes;
      bytes.clear();
      TerminalAbilities ignored;
      // A lone Escape is the Escape key, which the decoder tells apart by its pause.
      if (takeQueryAnswers(lateAnswers_, ignored, bytes) || lateAnswers_ == "\x1b") {
        awaitingAnswers_ = awaitingAnswers_ && lateAnswers_ == "\x1b";
        bytes += lateAnswers_;
        lateAnswers_.clear();
      }
    }
    std::vector<KeyEvent> events;
    decoder_.feed(bytes, events);
    lastByte_ = Clock::now();
    takeEvents(events, nullptr);
  }

  void takeEvents(std::vector<KeyEvent>& events, const Display* display) {
    for (KeyEvent& event : events) {
      if (event.type == KeyEvent::Type::brk) {
        pressBreak();
      } else if (event.text.size() == 1 && event.text[0] == ctrlZ) {
        suspendProgram();
        if (display != nullptr) present(*display);
      } else if (!break_) {
        keys_.push_back(std::move(event.text));
      }
    }
  }

  HostOptions options_;
  KeyDecoder decoder_;
  TerminalRenderer renderer_;
  std::deque<std::string> keys_;
  bool break_ = false;
  Clock::time_point lastByte_{};
  bool awaitingAnswers_ = false;
  std::string lateAnswers_;
  int width_ = minimumTerminalWidth;
  int height_ = minimumTerminalHeight;
};

}  // namespace

std::unique_ptr<Host> makeTerminalHost(const HostOptions& options, std::string& whyNot) {
  if (!::isatty(inputFd) || !::isatty(outputFd)) {
    whyNot = "standard input and output are not a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) {
    whyNot = "the terminal (TERM=" + std::string(term ? term : "") + ") cannot place the cursor";
    return nullptr;
  }
  if (sessionState.load() != sessionFree) {
    whyNot = "the terminal is already in use";
    return nullptr;
  }
  if (::tcgetattr(inputFd, &savedModes) != 0) {
    whyNot = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  TerminalDescription description = readTerminalDescription(outputFd);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
    whyNot = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  wakeRead = pipeFds[0];
  wakeWrite = pipeFds[1];

  // Raw keys: every byte as it comes, no echo, no signals from Ctrl+C (it is a key here),
  // no flow control, CR not turned into LF. Output processing stays as it was.
  rawModes = savedModes;
  rawModes.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  rawModes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  rawModes.c_cc[VMIN] = 1;
  rawModes.c_cc[VTIME] = 0;

  // Without a description the xterm forms are used; a terminal described without a
  // separate screen is cleared on leaving instead.
  const bool separateScreen = !description.found || !description.enterFullScreen.empty();
  std::string enter = description.found ? description.enterFullScreen : "\x1b[?1049h";
  enter += "\x1b[0m\x1b[?25l\x1b[2J";
  // CAN first ends any sequence a signal may have cut short.
  std::string leave = "\x18\x1b[0m\x1b[?25h";
  if (separateScreen) {
    leave += description.found ? description.leaveFullScreen : "\x1b[?1049l";
  } else {
    leave += "\x1b[2J\x1b[H";
  }
  copyBytes(enter, enterBytes, enterLength, sizeof enterBytes);
  copyBytes(leave, leaveBytes, leaveLength, sizeof leaveBytes);

  const ColourDepth depth = colourDepthOf(std::getenv("COLORTERM"), description.colours);
  // The Linux console's fonts have the half blocks but seldom the quadrants.
  const BlockSet blocks =
      std::string_view(term).starts_with("linux") ? BlockSet::halves : BlockSet::quadrants;
  auto host = std::make_unique<TerminalHost>(options, description, depth, blocks);
  installHandlers();
  collectStandardError();
  sessionState.store(sessionTaken);
  enterScreen();
  std::string input;
  const GraphicsChoice choice = chooseGraphics(options.graphics, term, input);
  host->startGraphics(choice, input);
  return host;
}

}  // namespace qx

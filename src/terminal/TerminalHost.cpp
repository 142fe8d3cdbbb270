#include "terminal/TerminalHost.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/KeyQueue.h"
#include "terminal/KeyDecoder.h"
#include "terminal/SignalGuard.h"
#include "terminal/TerminalDescription.h"
#include "terminal/TerminalMouse.h"
#include "terminal/TerminalQuery.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/TerminalSession.h"

namespace qx {
namespace {

using namespace terminal;

constexpr auto escapeWait = std::chrono::milliseconds(50);
using Clock = std::chrono::steady_clock;
// How long a failure stands over the screen's last row where there is no line under it.
constexpr auto statusOverLastRowTime = std::chrono::seconds(5);
constexpr char ctrlZ = 26;

// Ctrl+Z: the terminal is given back and the program stops, as the terminal's own
// suspend key would do; it takes the terminal again when continued (onStop). A program
// started where stopping is ignored (no job control to continue it) goes on.
void suspendProgram() {
  struct sigaction current {};
  if (::sigaction(SIGTSTP, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  ::kill(0, SIGTSTP);
}

// How the terminal shows the graphics screen: as the user asked, else by what it answers.
struct GraphicsChoice {
  GraphicsProtocol protocol = GraphicsProtocol::blocks;
  int cellWidth = 0, cellHeight = 0;
  bool kittyPatches = false;     // the terminal edits a shown kitty image in place
  bool awaitingAnswers = false;  // the answers did not come in time: strip late ones
  bool passthrough = false;      // kitty asked for by name inside tmux: wrapped for it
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
  // Inside tmux only what tmux itself answers is asked: it passes no kitty graphics query
  // on, and would keep one as the pane's title.
  const bool multiplexer = insideMultiplexer(std::getenv("TMUX"), term);
  TerminalAbilities abilities =
      queryTerminal(inputFd, outputFd, queryTimeoutMs, input, !multiplexer);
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
    choice.kittyPatches = abilities.kittyFrames;
    choice.passthrough = multiplexer;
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
    renderer_.usePixels(choice.protocol, choice.cellWidth, choice.cellHeight, choice.kittyPatches,
                        choice.passthrough);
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
    if (keys_.breakPressed()) return KeyEvent::breakKey();
    present(display);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pump(0, &display);
    for (;;) {
      if (std::optional<KeyEvent> key = keys_.take()) return std::move(*key);
      int waitMs = -1;
      if (timeoutMs >= 0) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return KeyEvent::none();
        waitMs = static_cast<int>(left.count());
      }
      pump(untilStatusEnds(waitMs), &display);
      endStatusWhenDue(display);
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
    while (!keys_.breakPressed()) {
      double leftS = untilS - clockSeconds();
      if (!(leftS > 0)) return;
      pump(untilStatusEnds(static_cast<int>(std::ceil(std::min(leftS, 60.0) * 1000))), &display);
      endStatusWhenDue(display);
    }
  }

  bool breakPending() override {
    if (!keys_.breakPressed()) pump(0, nullptr);
    return keys_.breakPressed();
  }

  // Mouse reports on (presses, releases, drags, the wheel; SGR form) while the program wants
  // them. Giving the terminal back always turns them off.
  void wantMouse(bool wanted) override {
    keys_.wantMouse(wanted);
    if (wanted == mouseWanted_) return;
    mouseWanted_ = wanted;
    if (!wanted) mouseBytes_.clear();
    if (sessionState.load() == sessionTaken) {
      const char* mode = wanted ? mouseOn : mouseOff;
      writeAll(outputFd, mode, std::strlen(mode));
    }
  }

  void finish(const Display&) override { giveBack(); }

  // The failure stands on the line under the screen until the next load; the screen shows
  // it at the next key or wait. Where the terminal has no line to spare under the screen
  // it stands over the screen's last row for a few seconds.
  void failureReported(const std::string& text) override {
    renderer_.setStatus(text);
    renderer_.showStatusOverLastRow(true);
    statusEnds_ = Clock::now() + statusOverLastRowTime;
  }
  void loadStarted() override {
    renderer_.setStatus({});
    renderer_.showStatusOverLastRow(false);
  }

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
    height_ = TextScreen::rows;
  }

  void present(const Display& display) {
    if (sessionState.load() != sessionTaken) return;
    std::string bytes = renderer_.update(display, width_, height_);
    if (!bytes.empty()) writeAll(outputFd, bytes.data(), bytes.size());
  }

  // `waitMs` (-1: no end), shortened to the end of the status over the last row.
  int untilStatusEnds(int waitMs) const {
    if (!renderer_.statusOverLastRow()) return waitMs;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(statusEnds_ - Clock::now());
    const int leftMs = static_cast<int>(std::max<long>(left.count(), 0));
    return waitMs < 0 ? leftMs : std::min(waitMs, leftMs);
  }
  // The screen's last row back once the status has stood over it long enough.
  void endStatusWhenDue(const Display& display) {
    if (!renderer_.statusOverLastRow() || Clock::now() < statusEnds_) return;
    renderer_.showStatusOverLastRow(false);
    present(display);
  }

  // The break key, or the end of all input: the program ends at its next key or text
  // output, and waiting keys are dropped.
  void pressBreak() { keys_.pressBreak(); }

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
      // Taken again after a stop: the mouse reports were turned off with the rest.
      if (mouseWanted_ && sessionState.load() == sessionTaken) {
        writeAll(outputFd, mouseOn, std::strlen(mouseOn));
      }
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
    lastByte_ = Clock::now();
    if (!mouseWanted_) {
      std::vector<KeyEvent> events;
      decoder_.feed(bytes, events);
      takeEvents(events, nullptr);
      return;
    }
    mouseBytes_ += bytes;
    for (TerminalInput& piece : takeMouseReports(mouseBytes_)) {
      if (!piece.isMouse) {
        std::vector<KeyEvent> events;
        decoder_.feed(piece.keys, events);
        takeEvents(events, nullptr);
        continue;
      }
      // Onto the screen's pixels, as the cell under the pointer shows them.
      const auto pixel = renderer_.screenPixelOf(piece.mouse.column, piece.mouse.row);
      if (!pixel) continue;
      MouseEvent mouse;
      switch (piece.mouse.kind) {
        case CellMouse::Kind::press:
          mouse.kind = MouseEvent::Kind::press;
          break;
        case CellMouse::Kind::release:
          mouse.kind = MouseEvent::Kind::release;
          break;
        case CellMouse::Kind::move:
          mouse.kind = MouseEvent::Kind::move;
          break;
        case CellMouse::Kind::wheel:
          mouse.kind = MouseEvent::Kind::wheel;
          break;
      }
      mouse.x = pixel->first;
      mouse.y = pixel->second;
      mouse.button = piece.mouse.button;
      mouse.wheel = piece.mouse.wheel;
      keys_.push(mouse);
    }
  }

  void takeEvents(std::vector<KeyEvent>& events, const Display* display) {
    for (KeyEvent& event : events) {
      if (event.type == KeyEvent::Type::key && event.text.size() == 1 && event.text[0] == ctrlZ) {
        suspendProgram();
        if (display != nullptr) present(*display);
      } else {
        keys_.push(std::move(event));
      }
    }
  }

  HostOptions options_;
  KeyDecoder decoder_;
  TerminalRenderer renderer_;
  KeyQueue keys_;
  Clock::time_point lastByte_{};
  bool awaitingAnswers_ = false;
  std::string lateAnswers_;
  bool mouseWanted_ = false;
  std::string mouseBytes_;  // an unfinished mouse report
  int width_ = minimumTerminalWidth;
  int height_ = TextScreen::rows;
  Clock::time_point statusEnds_{};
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
  // CAN first ends any sequence a signal may have cut short; mouse reports end.
  std::string leave = std::string("\x18\x1b[0m\x1b[?25h") + mouseOff;
  if (separateScreen) {
    leave += description.found ? description.leaveFullScreen : "\x1b[?1049l";
  } else {
    leave += "\x1b[2J\x1b[H";
  }
  setScreenBytes(enter, leave);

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

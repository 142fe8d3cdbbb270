#include "terminal/SignalGuard.h"

#include <signal.h>

#include <cerrno>
#include <cstdlib>
#include <exception>

#include "terminal/TerminalSession.h"

// Provided by the sanitizer runtime when there is one: lets a sanitizer's fatal report end
// with the terminal given back.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the runtime's own name
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace qx::terminal {
namespace {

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

}  // namespace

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

}  // namespace qx::terminal

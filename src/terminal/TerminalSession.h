#pragma once

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <string>

namespace qx::terminal {

// The terminal session: taking the terminal over and giving it back. Everything here may
// run in a signal handler, so it uses only async-signal-safe calls on data prepared
// beforehand. There is one terminal, so there is one session.

constexpr int inputFd = STDIN_FILENO;
constexpr int outputFd = STDOUT_FILENO;

enum SessionState : int { sessionFree = 0, sessionTaken = 1, sessionStopped = 2 };
extern std::atomic<int> sessionState;

extern struct termios savedModes;  // the terminal's modes as the program found them
extern struct termios rawModes;

extern int wakeRead, wakeWrite;  // self-pipe: signals wake the waiting poll()
// Set by the signal handlers, taken by the host.
extern volatile sig_atomic_t interruptSignalled;
extern volatile sig_atomic_t sizeChanged;
extern volatile sig_atomic_t resumed;

// Writes everything, waiting a little while the terminal is slow; gives up when it is gone.
void writeAll(int fd, const char* data, std::size_t length);
// Wakes the host's waiting poll().
void wake();
// The bytes that take the screen over and give it back.
void setScreenBytes(const std::string& enter, const std::string& leave);
void enterScreen();
void leaveScreen();
// After a stop: takes the screen again if the session was stopped.
void resumeScreen();
// Gives the terminal back for good: screen, modes, standard error. Safe to call any number
// of times, from anywhere.
void giveBack();
// Standard error, while it is the terminal, is collected in a memory file and written out
// after the terminal has been given back, so that messages neither scribble over the
// screen nor vanish with it.
void collectStandardError();

}  // namespace qx::terminal

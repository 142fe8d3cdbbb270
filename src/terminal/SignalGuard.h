#pragma once

namespace qx::terminal {

// While the program holds the terminal, signals give it back before they end the program
// (SIGTERM, SIGHUP, SIGQUIT, the faults, std::terminate, exit), Ctrl+Z from outside gives it
// back and takes it again on continuing, SIGINT becomes the break key and SIGWINCH a new
// size for the host.
void installHandlers();
void uninstallHandlers();

}  // namespace qx::terminal

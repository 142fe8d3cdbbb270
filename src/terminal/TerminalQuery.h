#pragma once

#include <string>
#include <string_view>

namespace qx {

// What a terminal says it can do when asked.
struct TerminalAbilities {
  bool kitty = false;        // answered the kitty graphics query with OK
  bool kittyFrames = false;  // also edits a shown image in place (its animation frames)
  bool sixel = false;        // lists sixel graphics (4) among its device attributes
  int cellWidth = 0;         // pixels of one character cell; 0 when not told
  int cellHeight = 0;
  int areaWidth = 0;  // pixels of the whole text area; 0 when not told
  int areaHeight = 0;
  bool answered = false;  // the device attributes came back: every answer is in
};

// The questions, in the order the answers are awaited: kitty graphics support and whether
// a stored image can be edited in place (a one-pixel image sent, edited, deleted), the cell
// size, the text area size, then the primary device attributes, which every terminal of
// the VT100 family answers and which therefore close the exchange.
// `kitty` false leaves out the kitty graphics questions, for a terminal multiplexer that
// passes them on to nobody (tmux takes them for a pane title).
std::string abilityQueries(bool kitty = true);

// Reads the answers out of `bytes` as they have come so far. Everything else (keys typed
// meanwhile) is appended to `other` in order; an unfinished escape sequence at the end is
// left in `bytes` for more to come. Returns true once the device attributes have arrived.
bool takeQueryAnswers(std::string& bytes, TerminalAbilities& abilities, std::string& other);

// Asks the terminal on `outputFd` and reads its answers from `inputFd` (already in raw
// mode) for at most `timeoutMs` milliseconds: a terminal that stays silent costs no more.
// Bytes that are no answer go to `other`, for the keyboard.
TerminalAbilities queryTerminal(int inputFd, int outputFd, int timeoutMs, std::string& other,
                                bool askKitty = true);

// True inside tmux or screen (by TMUX and TERM): they answer for themselves, show no kitty
// graphics and take what they do not know for other things.
bool insideMultiplexer(const char* tmux, const char* term);

// `bytes` with every kitty graphics command (ESC _ G ... ESC \) wrapped in tmux's passthrough
// (ESC P tmux; ..., its escapes doubled), which tmux hands to the terminal outside where
// its allow-passthrough option lets it and otherwise drops; the rest as it is.
std::string tmuxPassthrough(std::string_view bytes);

inline constexpr int queryTimeoutMs = 500;

}  // namespace qx

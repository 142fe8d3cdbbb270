// The one key vocabulary: the key script's brace names, the window's keys and the
// terminal's byte sequences all give the same key texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headless/KeyScript.h"
#include "host/Keys.h"
#include "terminal/KeyDecoder.h"

#ifdef QXRUN_HAVE_WINDOW
#include <SDL_keycode.h>

#include "window/KeyMapping.h"
#endif

namespace qx {
namespace {

// Gives "?" unless the braces parse to exactly one key step, so a name that yields a snapshot, a
// break or several steps fails the comparison. An unknown name throws KeyScriptError through to
// the caller.
std::string fromScript(const std::string& name) {
  std::vector<ScriptStep> steps = parseKeyScript("{" + name + "}");
  return steps.size() == 1 && steps[0].type == ScriptStep::Type::key ? steps[0].text : "?";
}

// The flush marks the end of input: a lone "\x1b" is the Esc key but also the start of "\x1b[A",
// and only the end tells them apart. Anything but exactly one key event gives "?".
std::string fromTerminal(const std::string& bytes) {
  KeyDecoder decoder;
  std::vector<KeyEvent> events;
  decoder.feed(bytes, events);
  decoder.flush(events);
  return events.size() == 1 && events[0].type == KeyEvent::Type::key ? events[0].text : "?";
}

struct NamedKeyCase {
  const char* name;
  int keycode;           // the window's key
  // Only zero or not matters here: the test turns any other value into KMOD_LSHIFT, so the table
  // needs no SDL modifier names.
  std::uint16_t shift;   // modifiers held with it
  const char* terminal;  // what an xterm sends
  // A std::string, because the texts made by scan() begin with a NUL, at which a C string would
  // end.
  std::string text;      // the key text
};

// Builds a two-character text, NUL then the code: scan(72) is NUL followed by 'H'. The brace list
// keeps the NUL and needs the cast, since narrowing an int to char there is an error.
std::string scan(int code) {
  return std::string{'\0', static_cast<char>(code)};
}

#ifdef QXRUN_HAVE_WINDOW
#define QX_KEY(sdl) sdl
#else
// Drops its argument unexpanded, so the table compiles without the SDL header; the resulting
// keycode 0 is then never read.
#define QX_KEY(sdl) 0
#endif

// Tab and BackTab share one keycode and differ only by shift. Backspace arrives from the terminal
// as 0x7f yet must become "\b". The codes of F1 to F10 run on from 59 to 68, while the terminal's
// numbers skip 16 between F5 and F6.
const std::vector<NamedKeyCase> namedKeyCases = {
    {"Enter", QX_KEY(SDLK_RETURN), 0, "\r", "\r"},
    {"Esc", QX_KEY(SDLK_ESCAPE), 0, "\x1b", "\x1b"},
    {"Backspace", QX_KEY(SDLK_BACKSPACE), 0, "\x7f", "\b"},
    {"Tab", QX_KEY(SDLK_TAB), 0, "\t", "\t"},
    {"BackTab", QX_KEY(SDLK_TAB), 1, "\x1b[Z", scan(15)},
    {"Up", QX_KEY(SDLK_UP), 0, "\x1b[A", scan(72)},
    {"Down", QX_KEY(SDLK_DOWN), 0, "\x1b[B", scan(80)},
    {"Left", QX_KEY(SDLK_LEFT), 0, "\x1b[D", scan(75)},
    {"Right", QX_KEY(SDLK_RIGHT), 0, "\x1b[C", scan(77)},
    {"Home", QX_KEY(SDLK_HOME), 0, "\x1b[H", scan(71)},
    {"End", QX_KEY(SDLK_END), 0, "\x1b[F", scan(79)},
    {"PgUp", QX_KEY(SDLK_PAGEUP), 0, "\x1b[5~", scan(73)},
    {"PgDn", QX_KEY(SDLK_PAGEDOWN), 0, "\x1b[6~", scan(81)},
    {"Ins", QX_KEY(SDLK_INSERT), 0, "\x1b[2~", scan(82)},
    {"Del", QX_KEY(SDLK_DELETE), 0, "\x1b[3~", scan(83)},
    {"F1", QX_KEY(SDLK_F1), 0, "\x1bOP", scan(59)},
    {"F2", QX_KEY(SDLK_F2), 0, "\x1bOQ", scan(60)},
    {"F3", QX_KEY(SDLK_F3), 0, "\x1bOR", scan(61)},
    {"F4", QX_KEY(SDLK_F4), 0, "\x1bOS", scan(62)},
    {"F5", QX_KEY(SDLK_F5), 0, "\x1b[15~", scan(63)},
    {"F6", QX_KEY(SDLK_F6), 0, "\x1b[17~", scan(64)},
    {"F7", QX_KEY(SDLK_F7), 0, "\x1b[18~", scan(65)},
    {"F8", QX_KEY(SDLK_F8), 0, "\x1b[19~", scan(66)},
    {"F9", QX_KEY(SDLK_F9), 0, "\x1b[20~", scan(67)},
    {"F10", QX_KEY(SDLK_F10), 0, "\x1b[21~", scan(68)},
};

TEST(KeyVocabulary, EveryHostGivesTheSameKeyTextForANamedKey) {
  for (const NamedKeyCase& c : namedKeyCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fromScript(c.name), c.text);
    EXPECT_EQ(fromTerminal(c.terminal), c.text);
#ifdef QXRUN_HAVE_WINDOW
    const std::uint16_t modifiers = c.shift ? KMOD_LSHIFT : KMOD_NONE;
    // The parentheses around the braced value keep the macro from splitting it at its comma.
    EXPECT_EQ(keyActionOfKeyDown(c.keycode, modifiers),
              (WindowKeyAction{WindowKeyAction::Type::key, c.text}));
#endif
  }
}

// F11 and F12 are keys of the window and the terminal, not names of key scripts.
TEST(KeyVocabulary, F11AndF12AreKeysButNoScriptNames) {
  // F11 and F12 do not continue from F10's 68: their codes are 133 and 134.
  EXPECT_EQ(fromTerminal("\x1b[23~"), scan(133));
  EXPECT_EQ(fromTerminal("\x1b[24~"), scan(134));
#ifdef QXRUN_HAVE_WINDOW
  EXPECT_EQ(keyActionOfKeyDown(SDLK_F11, KMOD_NONE),
            (WindowKeyAction{WindowKeyAction::Type::key, scan(133)}));
  EXPECT_EQ(keyActionOfKeyDown(SDLK_F12, KMOD_NONE),
            (WindowKeyAction{WindowKeyAction::Type::key, scan(134)}));
#endif
  EXPECT_THROW(parseKeyScript("{F11}"), KeyScriptError);
  EXPECT_THROW(parseKeyScript("{F12}"), KeyScriptError);
}

// The key script's brace forms beyond the named keys, and the ones it refuses.
TEST(KeyScriptNames, BreakSnapshotsBracesAndUnknownNames) {
  // A doubled brace stands for one literal "{" and needs no closing brace, so the "x" after it is
  // a key of its own.
  EXPECT_EQ(parseKeyScript("{Break}{snap a-1_B}{{x"),
            (std::vector<ScriptStep>{{ScriptStep::Type::brk, ""},
                                     {ScriptStep::Type::snap, "a-1_B"},
                                     {ScriptStep::Type::key, "{"},
                                     {ScriptStep::Type::key, "x"}}));
  struct Refused {
    const char* script;
    const char* message;
  };
  for (const Refused& c : {
           Refused{"{enter}", "line 1: unknown key form '{enter}'"},
           Refused{"{F0}", "line 1: unknown key form '{F0}'"},
           Refused{"\n{ Up}", "line 2: unknown key form '{ Up}'"},
           Refused{"{}", "line 1: unknown key form '{}'"},
           Refused{"{Up", "line 1: a '{' without its closing '}'"},
           Refused{"{snap a b}",
                   "line 1: snapshot name 'a b' must be letters, digits, '-' and '_'"},
       }) {
    SCOPED_TRACE(c.script);
    try {
      parseKeyScript(c.script);
      // Reached only when the parser does not throw; the failure is not fatal, so the remaining
      // scripts are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const KeyScriptError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace qx

// The window host, run on SDL's dummy video and audio drivers: key mapping, the beep's
// samples, the key queue and the break key, what the window shows, the screen picture file
// and the cost of waiting.

#ifdef QXRUN_HAVE_WINDOW

#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "screen/Display.h"
#include "screen/Font.h"
#include "screen/Palette.h"
#include "window/KeyMapping.h"
#include "window/ToneGenerator.h"
#include "window/WindowHost.h"

namespace qx {
namespace {

using Action = WindowKeyAction;

Action key(std::string text) {
  return {Action::Type::key, std::move(text)};
}
Action scan(int code) {
  return key(std::string{'\0', static_cast<char>(code)});
}

// The colour of pixel (x, y) of the 640 x 400 text screen: the cell's glyph in its
// foreground colour on its background colour.
int textPixel(const Display& display, int x, int y) {
  const TextCell& cell = display.text.cell(y / 16 + 1, x / 8 + 1);
  const Font* font = display.font();
  return font != nullptr && font->pixel(cell.character, x % 8, y % 16) ? cell.foreground
                                                                       : cell.background;
}

TEST(WindowKeyMapping, KeysGoingDownGiveTheirKeyTexts) {
  struct Case {
    SDL_Keycode key;
    std::uint16_t modifiers;
    Action expected;
  };
  const Case cases[] = {
      {SDLK_RETURN, KMOD_NONE, key("\r")},
      {SDLK_KP_ENTER, KMOD_NUM, key("\r")},
      {SDLK_BACKSPACE, KMOD_NONE, key("\b")},
      {SDLK_TAB, KMOD_NONE, key("\t")},
      {SDLK_ESCAPE, KMOD_NONE, key("\x1b")},
      {SDLK_LEFT, KMOD_NONE, scan(75)},
      {SDLK_LEFT, KMOD_LSHIFT, scan(75)},
      {SDLK_RIGHT, KMOD_NONE, scan(77)},
      {SDLK_UP, KMOD_NONE, scan(72)},
      {SDLK_DOWN, KMOD_NONE, scan(80)},
      {SDLK_HOME, KMOD_NONE, scan(71)},
      {SDLK_END, KMOD_NONE, scan(79)},
      {SDLK_PAGEUP, KMOD_NONE, scan(73)},
      {SDLK_PAGEDOWN, KMOD_NONE, scan(81)},
      {SDLK_INSERT, KMOD_NONE, scan(82)},
      {SDLK_DELETE, KMOD_NONE, scan(83)},
      {SDLK_F1, KMOD_NONE, scan(59)},
      {SDLK_F5, KMOD_NONE, scan(63)},
      {SDLK_F10, KMOD_NONE, scan(68)},
      // The keypad moves the cursor with Num Lock off; with it on its digits come as text.
      {SDLK_KP_4, KMOD_NONE, scan(75)},
      {SDLK_KP_8, KMOD_NONE, scan(72)},
      {SDLK_KP_PERIOD, KMOD_NONE, scan(83)},
      {SDLK_KP_4, KMOD_NUM, {}},
      // Keys that type a character leave it to the text input that follows.
      {SDLK_a, KMOD_NONE, {}},
      {SDLK_e, KMOD_LSHIFT, {}},
      {SDLK_1, KMOD_NONE, {}},
      {SDLK_SPACE, KMOD_NONE, {}},
      {SDLK_LSHIFT, KMOD_LSHIFT, {}},
      // The window's own keys.
      {SDLK_PAUSE, KMOD_LCTRL, {Action::Type::brk, {}}},
      {SDLK_PAUSE, KMOD_RCTRL, {Action::Type::brk, {}}},
      {SDLK_PAUSE, KMOD_NONE, {}},
      {SDLK_c, KMOD_LCTRL, {}},
      {SDLK_RETURN, KMOD_LALT, {Action::Type::toggleFullscreen, {}}},
      {SDLK_PRINTSCREEN, KMOD_NONE, {Action::Type::saveScreen, {}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyActionOfKeyDown(c.key, c.modifiers), c.expected)
        << SDL_GetKeyName(c.key) << " with modifiers " << c.modifiers;
  }
}

TEST(WindowKeyMapping, TextInputGivesCodePage437Characters) {
  using Texts = std::vector<std::string>;
  EXPECT_EQ(keyTextsOfTextInput("e"), Texts{"e"});
  EXPECT_EQ(keyTextsOfTextInput("E"), Texts{"E"});
  EXPECT_EQ(keyTextsOfTextInput("1"), Texts{"1"});
  EXPECT_EQ(keyTextsOfTextInput("{"), Texts{"{"});
  EXPECT_EQ(keyTextsOfTextInput("\xc3\xa9"), Texts{"\x82"});  // é
  EXPECT_EQ(keyTextsOfTextInput("\xc2\xa3"), Texts{"\x9c"});  // £
  EXPECT_EQ(keyTextsOfTextInput("ab"), (Texts{"a", "b"}));
  // No code page 437 form, a control character, malformed bytes: nothing for those.
  EXPECT_EQ(keyTextsOfTextInput("\xe2\x82\xac"), Texts{});  // €
  EXPECT_EQ(keyTextsOfTextInput("\x7f"), Texts{});
  EXPECT_EQ(keyTextsOfTextInput("\r"), Texts{});
  EXPECT_EQ(keyTextsOfTextInput("x\xff"
                                "y\xe2\x82"),
            (Texts{"x", "y"}));
}

TEST(WindowToneGenerator, TheBeepIsASquareWaveOfItsFrequencyAndLength) {
  ToneGenerator generator(48000);
  const std::vector<std::int16_t> samples = generator.tone(799.7, 0.247);
  ASSERT_EQ(samples.size(), 11856u);  // 0.247 s at 48 kHz
  std::vector<std::size_t> rises;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    ASSERT_TRUE(samples[i] == ToneGenerator::amplitude || samples[i] == -ToneGenerator::amplitude)
        << "sample " << i << " is " << samples[i];
    if (i > 0 && samples[i] > 0 && samples[i - 1] < 0) rises.push_back(i);
  }
  ASSERT_GE(rises.size(), 190u);
  const double periodSamples =
      static_cast<double>(rises.back() - rises.front()) / static_cast<double>(rises.size() - 1);
  EXPECT_NEAR(48000.0 / periodSamples, 799.7, 0.5);
  EXPECT_GT(samples.front(), 0);
}

TEST(WindowToneGenerator, TonesBackToBackJoinWithoutAGapOrAJump) {
  ToneGenerator twoTones(48000), oneTone(48000);
  std::vector<std::int16_t> joined = twoTones.tone(799.7, 0.247);
  const std::vector<std::int16_t> second = twoTones.tone(799.7, 0.247);
  joined.insert(joined.end(), second.begin(), second.end());
  EXPECT_EQ(joined, oneTone.tone(799.7, 0.494));
}

TEST(WindowToneGenerator, OddRequestsStayBounded) {
  ToneGenerator generator(8000);
  EXPECT_TRUE(generator.tone(800, 0).empty());
  EXPECT_TRUE(generator.tone(800, -1).empty());
  EXPECT_TRUE(generator.tone(800, std::nan("")).empty());
  EXPECT_EQ(generator.tone(800, 1e30).size(), 80000u);  // cut to 10 s
  EXPECT_EQ(generator.tone(std::nan(""), 0.5).size(), 4000u);
  EXPECT_EQ(generator.tone(1e30, 0.5).size(), 4000u);
}

// Sets an environment variable for the length of a test.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class WindowHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    try {
      font_ = Font::load(Font::defaultPath());
    } catch (const FontError&) {
      // Blank glyphs still show every cell's background.
    }
    display_ = std::make_unique<Display>();
    display_->graphics.setFont(&font_);
  }

  std::unique_ptr<Host> open(HostOptions options = {}) {
    options.scale = options.scale == 0 ? 1 : options.scale;
    std::string why;
    std::unique_ptr<Host> host = makeWindowHost(options, why);
    EXPECT_NE(host, nullptr) << why;
    return host;
  }

  static void pushKeyDown(SDL_Keycode key, Uint16 modifiers = KMOD_NONE) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    event.key.keysym.mod = modifiers;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  static void pushText(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  // A key press as the desktop delivers it: the key going down, then its character.
  static void typeCharacter(SDL_Keycode key, const char* text) {
    pushKeyDown(key);
    pushText(text);
  }

  std::string takeText(Host& host, int timeoutMs = 0) {
    KeyEvent event = host.takeKey(*display_, timeoutMs);
    if (event.type == KeyEvent::Type::brk) return "<break>";
    return event.text;
  }

  // The picture in the window as colour numbers, read back from the renderer; -1 for a
  // pixel that is no palette colour.
  static SDL_Renderer* windowRenderer() {
    for (Uint32 id = 1; id < 64; ++id) {
      SDL_Window* window = SDL_GetWindowFromID(id);
      if (window != nullptr &&
          std::string(SDL_GetWindowTitle(window)) == "QXRUN TRAFFIC SIMULATION") {
        return SDL_GetRenderer(window);
      }
    }
    return nullptr;
  }

  static std::vector<int> windowPicture(int& width, int& height) {
    SDL_Renderer* renderer = windowRenderer();
    if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &width, &height) != 0) {
      return {};
    }
    std::vector<Uint32> argb(static_cast<std::size_t>(width) * height);
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), width * 4) !=
        0) {
      return {};
    }
    std::vector<int> colours;
    for (Uint32 pixel : argb) {
      int colour = -1;
      for (int k = 0; k < 16; ++k) {
        const Rgb& rgb = standardPalette[static_cast<std::size_t>(k)];
        const Uint32 value = (Uint32{rgb.red} << 16) | (Uint32{rgb.green} << 8) | rgb.blue;
        if ((pixel & 0xffffff) == value) colour = k;
      }
      colours.push_back(colour);
    }
    return colours;
  }

  void fillTextScreen() {
    TextScreen& text = display_->text;
    for (int row = 1; row <= TextScreen::rows; ++row) {
      for (int column = 1; column <= TextScreen::columns; ++column) {
        text.cell(row, column) = TextCell{static_cast<std::uint8_t>('A' + (row + column) % 26),
                                          static_cast<std::uint8_t>((row + column) % 16),
                                          static_cast<std::uint8_t>(row % 8)};
      }
    }
  }

  ScopedEnvironment video_{"SDL_VIDEODRIVER", "dummy"};
  ScopedEnvironment audio_{"SDL_AUDIODRIVER", "dummy"};
  Font font_;
  std::unique_ptr<Display> display_;
};

TEST_F(WindowHostTest, NoWindowWithoutAVideoDriverAndTheReasonSaysWhy) {
  ScopedEnvironment noVideo("SDL_VIDEODRIVER", "no-such-driver");
  std::string why;
  EXPECT_EQ(makeWindowHost(HostOptions{}, why), nullptr);
  EXPECT_FALSE(why.empty());
}

TEST_F(WindowHostTest, KeysComeInTheOrderTypedAsKeyTexts) {
  auto host = open();
  ASSERT_TRUE(host);
  typeCharacter(SDLK_e, "E");
  typeCharacter(SDLK_e, "e");
  pushKeyDown(SDLK_LEFT);
  pushKeyDown(SDLK_RETURN);
  pushKeyDown(SDLK_BACKSPACE);
  pushKeyDown(SDLK_ESCAPE);
  typeCharacter(SDLK_1, "1");
  pushText("\xc3\xa9");
  pushText("\xe2\x82\xac");  // no code page 437 form: dropped
  pushKeyDown(SDLK_F10);
  const std::vector<std::string> expected = {"E", "e",    std::string("\0K", 2), "\r", "\b", "\x1b",
                                             "1", "\x82", std::string("\0D", 2)};
  for (const std::string& text : expected) EXPECT_EQ(takeText(*host), text);
  EXPECT_EQ(host->takeKey(*display_, 0).type, KeyEvent::Type::none);
  EXPECT_FALSE(host->breakPending());
  host->finish(*display_);
}

TEST_F(WindowHostTest, KeysTypedWhileWaitingOnTheClockStayQueued) {
  auto host = open();
  ASSERT_TRUE(host);
  typeCharacter(SDLK_a, "a");
  pushKeyDown(SDLK_DOWN);
  const double startS = host->clockSeconds();
  host->waitUntil(*display_, startS + 0.2);
  const double waitedS = host->clockSeconds() - startS;
  EXPECT_GE(waitedS, 0.19);
  EXPECT_LT(waitedS, 2.0);
  EXPECT_EQ(takeText(*host), "a");
  EXPECT_EQ(takeText(*host), std::string("\0P", 2));
  EXPECT_EQ(takeText(*host), "");
}

TEST_F(WindowHostTest, TakeKeyWaitsForItsTimeoutAndNoLonger) {
  auto host = open();
  ASSERT_TRUE(host);
  const double startS = wallSeconds();
  EXPECT_EQ(host->takeKey(*display_, 300).type, KeyEvent::Type::none);
  const double waitedS = wallSeconds() - startS;
  EXPECT_GE(waitedS, 0.29);
  EXPECT_LT(waitedS, 2.0);
}

TEST_F(WindowHostTest, BreakDropsTheWaitingKeysAndEndsEveryLaterTake) {
  auto host = open();
  ASSERT_TRUE(host);
  typeCharacter(SDLK_a, "a");
  pushKeyDown(SDLK_PAUSE, KMOD_LCTRL);
  typeCharacter(SDLK_b, "b");
  EXPECT_EQ(takeText(*host), "<break>");
  EXPECT_EQ(takeText(*host), "<break>");
  EXPECT_TRUE(host->breakPending());
}

TEST_F(WindowHostTest, BreakWhileBusyIsSeenBeforeTheNextKeyIsTaken) {
  auto host = open();
  ASSERT_TRUE(host);
  EXPECT_FALSE(host->breakPending());
  pushKeyDown(SDLK_PAUSE, KMOD_RCTRL);
  SDL_Delay(30);  // the host looks at its events at most every few milliseconds while busy
  EXPECT_TRUE(host->breakPending());
}

TEST_F(WindowHostTest, BreakCutsAWaitOnTheClockShort) {
  auto host = open();
  ASSERT_TRUE(host);
  pushKeyDown(SDLK_PAUSE, KMOD_LCTRL);
  const double startS = host->clockSeconds();
  host->waitUntil(*display_, startS + 5.0);
  EXPECT_LT(host->clockSeconds() - startS, 1.0);
  EXPECT_EQ(takeText(*host), "<break>");
}

TEST_F(WindowHostTest, ClosingTheWindowEndsTheProgramAsBreakDoes) {
  auto host = open();
  ASSERT_TRUE(host);
  typeCharacter(SDLK_a, "a");
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_EQ(takeText(*host, 1000), "<break>");
  const double startS = wallSeconds();
  host->queueTone(799.7, 0.247);
  host->finish(*display_);
  EXPECT_LT(wallSeconds() - startS, 1.0) << "a closed window waits for no tone";
}

TEST_F(WindowHostTest, TheTextScreenShowsBetweenBordersWithItsCursor) {
  auto host = open();
  ASSERT_TRUE(host);
  fillTextScreen();
  display_->text.border = 9;
  display_->textCursor.row = 3;
  display_->textCursor.column = 5;
  EXPECT_EQ(takeText(*host), "");  // presents; a cursor that has just moved is on

  int width = 0, height = 0;
  const std::vector<int> shown = windowPicture(width, height);
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 480);
  const TextCell& cursorCell = display_->text.cell(3, 5);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      int want;
      if (y < 40 || y >= 440) {
        want = 9;
      } else if (x / 8 == 4 && (y - 40) / 16 == 2 && (y - 40) % 16 >= 14) {
        want = cursorCell.foreground;
      } else {
        want = textPixel(*display_, x, y - 40);
      }
      ASSERT_EQ(shown[static_cast<std::size_t>(y) * 640 + x], want)
          << "first difference at x=" << x << ", y=" << y;
    }
  }
}

TEST_F(WindowHostTest, TheCursorBlinksWhileTheProgramWaits) {
  auto host = open();
  ASSERT_TRUE(host);
  for (TextCell& cell : display_->text.cells) cell = TextCell{' ', 14, 4};
  display_->textCursor.row = 25;
  display_->textCursor.column = 80;
  auto cursorPixel = [&] {
    int width = 0, height = 0;
    const std::vector<int> shown = windowPicture(width, height);
    return shown.at(static_cast<std::size_t>(40 + 24 * 16 + 15) * 640 + 639);
  };
  EXPECT_EQ(takeText(*host), "");
  EXPECT_EQ(cursorPixel(), 14) << "on as soon as it has moved";
  // Half a second on, half a second off: waiting 0.6 s ends in the off half.
  EXPECT_EQ(takeText(*host, 600), "");
  EXPECT_EQ(cursorPixel(), 4);
}

TEST_F(WindowHostTest, TheGraphicsScreenFillsTheWindowWithoutACursor) {
  HostOptions options;
  options.scale = 2;
  auto host = open(options);
  ASSERT_TRUE(host);
  display_->graphics.enterGraphicsMode();
  display_->graphics.drawCircle(320, 240, 100, 14);
  display_->graphics.drawBox(0, 0, 639, 479, 12);
  EXPECT_EQ(takeText(*host), "");

  int width = 0, height = 0;
  const std::vector<int> shown = windowPicture(width, height);
  ASSERT_EQ(width, 1280);
  ASSERT_EQ(height, 960);
  for (int y = 0; y < 960; ++y) {
    for (int x = 0; x < 1280; ++x) {
      ASSERT_EQ(shown[static_cast<std::size_t>(y) * 1280 + x],
                display_->graphics.pixel(x / 2, y / 2))
          << "first difference at x=" << x << ", y=" << y;
    }
  }
}

TEST_F(WindowHostTest, AResizedWindowShowsTheLargestWholeScaleThatFitsOnBlack) {
  auto host = open();
  ASSERT_TRUE(host);
  display_->text.border = 9;  // no black anywhere in the screen's area
  for (TextCell& cell : display_->text.cells) cell = TextCell{' ', 1, 1};  // cursor too
  EXPECT_EQ(takeText(*host, 100), "");
  SDL_Window* window = SDL_RenderGetWindow(windowRenderer());
  ASSERT_NE(window, nullptr);
  SDL_SetWindowSize(window, 1400, 1000);
  EXPECT_EQ(takeText(*host, 100), "");

  int width = 0, height = 0;
  const std::vector<int> shown = windowPicture(width, height);
  ASSERT_EQ(width, 1400);
  ASSERT_EQ(height, 1000);
  // Scale 2: the 1280 x 960 area in the middle, black around it.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= 60 && x < 1340 && y >= 20 && y < 980;
      const bool band = inside && (y < 20 + 80 || y >= 980 - 80);
      const int want = !inside ? 0 : band ? 9 : 1;
      ASSERT_EQ(shown[static_cast<std::size_t>(y) * width + x], want)
          << "first difference at x=" << x << ", y=" << y;
    }
  }
}

TEST_F(WindowHostTest, AltEnterTogglesFullScreenAndTypesNothing) {
  auto host = open();
  ASSERT_TRUE(host);
  SDL_Window* window = SDL_RenderGetWindow(windowRenderer());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  pushKeyDown(SDLK_RETURN, KMOD_LALT);
  EXPECT_EQ(takeText(*host), "");
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP,
            Uint32{SDL_WINDOW_FULLSCREEN_DESKTOP});
  pushKeyDown(SDLK_RETURN, KMOD_RALT);
  EXPECT_EQ(takeText(*host), "");
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

TEST_F(WindowHostTest, AnUnchangedScreenIsNotDrawnAgain) {
  auto host = open();
  ASSERT_TRUE(host);
  display_->graphics.enterGraphicsMode();
  EXPECT_EQ(takeText(*host, 100), "");  // shows the window and handles its first events
  // Paint over the window behind the host's back: as long as the screen stays the same, the
  // host leaves the window alone.
  SDL_Renderer* renderer = windowRenderer();
  ASSERT_NE(renderer, nullptr);
  SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  EXPECT_EQ(takeText(*host), "");
  int width = 0, height = 0;
  EXPECT_EQ(windowPicture(width, height).at(1000), 15);

  display_->graphics.drawLine(0, 0, 10, 0, 4);
  EXPECT_EQ(takeText(*host), "");
  const std::vector<int> shown = windowPicture(width, height);
  EXPECT_EQ(shown.at(5), 4);
  EXPECT_EQ(shown.at(1000), 0);
}

TEST_F(WindowHostTest, PrintScreenSavesTheShownScreenAndTypesNothing) {
  auto host = open();
  ASSERT_TRUE(host);
  fillTextScreen();
  test::TempDirectory directory;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());
  EXPECT_EQ(takeText(*host), "");
  pushKeyDown(SDLK_PRINTSCREEN);
  EXPECT_EQ(takeText(*host), "");
  std::filesystem::current_path(before);

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
    files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_TRUE(name.size() == 25 && name.starts_with("qxrun-") && name.ends_with(".png") &&
              name[14] == '-')
      << name;
  const test::PngPicture picture = test::readPng(files[0]);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(picture.height, 400);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(picture.at(x, y), textPixel(*display_, x, y))
          << "first difference at x=" << x << ", y=" << y;
    }
  }
}

TEST_F(WindowHostTest, TonesAreQueuedAndTheEndWaitsForThem) {
  auto host = open();
  ASSERT_TRUE(host);
  double startS = wallSeconds();
  host->queueTone(799.7, 0.247);
  host->queueTone(799.7, 0.247);
  EXPECT_LT(wallSeconds() - startS, 0.2) << "queueing a tone returns at once";
  startS = wallSeconds();
  host->finish(*display_);
  const double finishS = wallSeconds() - startS;
  EXPECT_GE(finishS, 0.3);
  EXPECT_LT(finishS, 4.0);
}

TEST_F(WindowHostTest, MutedOrWithoutSoundTheBeepIsSilentAndCostsNoTime) {
  for (bool mute : {true, false}) {
    ScopedEnvironment noAudio("SDL_AUDIODRIVER", mute ? "dummy" : "no-such-driver");
    HostOptions options;
    options.mute = mute;
    auto host = open(options);
    ASSERT_TRUE(host);
    const double startS = wallSeconds();
    host->queueTone(799.7, 0.247);
    host->finish(*display_);
    EXPECT_LT(wallSeconds() - startS, 0.5) << (mute ? "muted" : "no sound device");
  }
}

bool onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "";
  for (std::size_t at = 0; at <= directories.size();) {
    std::size_t end = directories.find(':', at);
    if (end == std::string::npos) end = directories.size();
    const std::string file = directories.substr(at, end - at) + "/" + program;
    if (access(file.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// Reads from `fd` until `count` bytes or a line feed have come, or `timeoutMs` has passed.
std::string readFor(int fd, std::size_t count, int timeoutMs, bool toLineFeed) {
  std::string bytes;
  const double endS = wallSeconds() + timeoutMs / 1000.0;
  while (bytes.size() < count) {
    pollfd wait{fd, POLLIN, 0};
    const int leftMs = static_cast<int>((endS - wallSeconds()) * 1000);
    if (leftMs <= 0 || poll(&wait, 1, leftMs) <= 0) break;
    char c;
    if (read(fd, &c, 1) != 1) break;
    if (toLineFeed && c == '\n') break;
    bytes += c;
  }
  return bytes;
}

// Xvfb for the length of a test, on a display number it picks itself.
class PrivateXServer {
 public:
  PrivateXServer() {
    int ready[2];
    if (pipe(ready) != 0) return;
    const std::string readyFd = std::to_string(ready[1]);
    pid_ = fork();
    if (pid_ == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      ::close(ready[0]);
      execlp("Xvfb", "Xvfb", "-displayfd", readyFd.c_str(), "-screen", "0", "1024x768x24",
             "-nolisten", "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(ready[1]);
    if (pid_ > 0) {
      const std::string number = readFor(ready[0], 16, 10000, true);
      if (!number.empty()) display_ = ":" + number;
    }
    ::close(ready[0]);
  }
  ~PrivateXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  const std::string& display() const { return display_; }  // empty when it did not start

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Waiting for a key at the title screen, the cursor blinking, must cost next to nothing on
// a real display. (SDL's dummy driver cannot sleep until an event comes, so this needs an X
// server.) The host runs in a child process, which reports the processor time it used and
// ends without the exit handlers, so the X libraries' own leftovers stay out of the leak
// check.
TEST(WindowHostOnX, WaitingForAKeyUsesAlmostNoProcessorTime) {
  if (!onPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  PrivateXServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

  int result[2];
  ASSERT_EQ(pipe(result), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(result[0]);
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    double busyPercent = -1;
    {
      Font font;
      try {
        font = Font::load(Font::defaultPath());
      } catch (const FontError&) {
      }
      auto display = std::make_unique<Display>();
      display->graphics.setFont(&font);
      for (TextCell& cell : display->text.cells) cell = TextCell{'#', 14, 4};
      std::string why;
      std::unique_ptr<Host> host = makeWindowHost(HostOptions{}, why);
      if (host) {
        host->takeKey(*display, 300);
        const double cpuStartS = cpuSeconds(), wallStartS = wallSeconds();
        host->takeKey(*display, 3000);
        busyPercent = 100.0 * (cpuSeconds() - cpuStartS) / (wallSeconds() - wallStartS);
        host->finish(*display);
      }
    }
    const ssize_t written = write(result[1], &busyPercent, sizeof busyPercent);
    _exit(written == sizeof busyPercent ? 0 : 1);
  }
  ::close(result[1]);
  const std::string bytes = readFor(result[0], sizeof(double), 30000, false);
  ::close(result[0]);
  kill(child, SIGKILL);  // gone already unless it hung
  waitpid(child, nullptr, 0);
  ASSERT_EQ(bytes.size(), sizeof(double)) << "the window host did not report";
  double busyPercent;
  std::memcpy(&busyPercent, bytes.data(), sizeof busyPercent);
  ASSERT_GE(busyPercent, 0) << "no window on the private X server";
  std::printf("waiting for a key in a window used %.2f%% of one core\n", busyPercent);
  RecordProperty("idleCpuPercent", std::to_string(busyPercent));
  EXPECT_LT(busyPercent, 1.5);
}

}  // namespace
}  // namespace qx

#endif  // QXRUN_HAVE_WINDOW

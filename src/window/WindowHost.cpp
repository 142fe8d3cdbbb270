#include "window/WindowHost.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/ImageFile.h"
#include "screen/Palette.h"
#include "screen/ScreenImage.h"
#include "window/KeyMapping.h"
#include "window/ToneGenerator.h"

namespace qx {
namespace {

constexpr const char* windowTitle = "QXRUN TRAFFIC SIMULATION";

// Both screens fill the same 4:3 area: the graphics screen exactly, the 640 x 400 text
// screen centred in it with bands of the border colour above and below, so that the text
// keeps square pixels and the picture does not jump when the screen changes.
constexpr int areaWidth = 640;
constexpr int areaHeight = 480;
constexpr int textHeight = TextScreen::rows * Font::glyphHeight;
constexpr int textTop = (areaHeight - textHeight) / 2;

// The cursor is an underline on the two lowest pixel rows of its cell, on for one period
// and off for the next, at the pace of a desktop's text cursor.
constexpr Uint64 cursorBlinkMs = 500;
constexpr int cursorFirstRow = 14;

// Room kept for the window's title bar and the desktop's panels when picking the scale.
constexpr int decorationAllowance = 64;

constexpr int audioSampleRateHz = 48000;
// Tones beyond this much queued sound are dropped, so no run of beeps can pile up memory.
constexpr Uint32 maxQueuedAudioBytes = audioSampleRateHz * 2 * 10;
// How often the sound queue is looked at while it plays, and how long an empty queue keeps
// the device open before it is closed, so that an idle program wakes no sound thread.
constexpr Uint64 audioCheckMs = 100;
constexpr Uint64 audioIdleCloseMs = 2000;
// At the end the queued tones may sound this long; then the window closes regardless.
constexpr Uint64 finishDrainMs = 3000;
// Time for the sound already handed to the device to come out before it is closed.
constexpr Uint64 audioTailMs = 200;

// Events are looked at at most this often while the program is busy between keys.
constexpr Uint64 busyPumpMs = 20;
// Key presses beyond this many waiting ones are dropped.
constexpr std::size_t maxQueuedKeys = 4096;

// True when the renderer draws with OpenGL computed on the processor (as on a display
// without a graphics card): scaling through it costs far more there than SDL's own
// software renderer does.
bool softwareOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (getString == nullptr) return false;
  constexpr unsigned int glRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(getString(glRenderer));
  if (name == nullptr) return false;
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
    if (std::strstr(name, software) != nullptr) return true;
  }
  return false;
}

class WindowHost final : public Host {
 public:
  explicit WindowHost(const HostOptions& options) : options_(options) {}
  ~WindowHost() override { close(); }
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // Opens the window; false with the reason in `whyNot` when it cannot.
  bool open(std::string& whyNot);

  KeyEvent takeKey(const Display& display, int timeoutMs) override;
  void queueTone(double frequencyHz, double durationS) override;
  double clockSeconds() override { return static_cast<double>(SDL_GetTicks64()) / 1000.0; }
  void waitUntil(const Display& display, double untilS) override;
  bool breakPending() override;
  void finish(const Display& display) override;

 private:
  bool createWindow(int scale, std::string& whyNot);
  void close();
  void handleEvent(const SDL_Event& event);
  void pollEvents();
  // Waits for the next event, or until `deadlineMs`, the cursor's next blink or the next
  // look at the sound queue, whichever comes first; then handles what came and presents.
  void waitOnce(const Display& display, std::optional<Uint64> deadlineMs);
  void pushKey(std::string text);
  void breakKey();
  // Shows `display` when what it shows differs from what the window shows, or the window
  // needs repainting; otherwise does nothing.
  void present(const Display& display);
  bool sameScreen(const Display& display) const;
  void rememberScreen(const Display& display);
  void composeFrame(bool cursorOn);
  std::optional<Uint64> nextBlinkMs(Uint64 nowMs) const;
  SDL_Rect contentRect() const;
  void toggleFullscreen();
  void saveScreen() const;
  bool openAudio();
  void closeAudio();
  void serviceAudio(Uint64 nowMs);

  HostOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Surface* frame_ = nullptr;  // the 4:3 area in colour numbers, as it goes to the texture
  bool sdlStarted_ = false;
  bool fullscreen_ = false;

  std::deque<std::string> keys_;
  bool breakSeen_ = false;
  bool closeRequested_ = false;
  Uint64 lastPumpMs_ = 0;

  // What the window shows: the screen (and a copy of what it was made from, to tell a
  // change cheaply) and the cursor.
  IndexedImage shownImage_;
  bool shownGraphics_ = false;
  TextScreen shownText_;
  std::vector<std::uint8_t> shownPicture_;
  const Font* shownFont_ = nullptr;
  bool shownCursorOn_ = false;
  int shownCursorRow_ = 0, shownCursorColumn_ = 0;
  bool repaint_ = true;  // the window must be drawn again regardless

  bool textShowing_ = false;
  int cursorRow_ = 0, cursorColumn_ = 0;
  Uint64 blinkStartMs_ = 0;

  SDL_AudioDeviceID audioDevice_ = 0;
  bool audioUnavailable_ = false;
  std::optional<ToneGenerator> tones_;
  Uint64 audioIdleSinceMs_ = 0;
};

bool WindowHost::open(std::string& whyNot) {
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Without a Wayland session, do not let SDL try Wayland first: it only prints a
  // complaint about the session before going on to X11.
  if (std::getenv("WAYLAND_DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    whyNot = std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr
                 ? "there is no display to show a window on (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set)"
                 : SDL_GetError();
    SDL_Quit();
    return false;
  }
  sdlStarted_ = true;
  // Without a display SDL falls back to drivers that show nothing; a window nobody can see
  // would wait for keys forever. They are used only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* wanted = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      (wanted == nullptr || std::strcmp(wanted, driver) != 0)) {
    whyNot = "there is no display to show a window on";
    return false;
  }
  if (!options_.mute && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) audioUnavailable_ = true;

  int scale = options_.scale;
  if (scale <= 0) {
    scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      scale = std::max(
          1, std::min(usable.w / areaWidth, (usable.h - decorationAllowance) / areaHeight));
    }
  }
  if (!createWindow(scale, whyNot)) return false;
  // Without a graphics card, SDL's software renderer drawing straight into the window is
  // the cheaper way: make the window again for it. A renderer named in SDL_RENDER_DRIVER
  // is left as it is.
  if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) == nullptr && softwareOpenGl(renderer_)) {
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    if (!createWindow(scale, whyNot)) return false;
  }
  frame_ = SDL_CreateRGBSurfaceWithFormat(0, areaWidth, areaHeight, 8, SDL_PIXELFORMAT_INDEX8);
  if (frame_ == nullptr) {
    whyNot = SDL_GetError();
    return false;
  }
  // Colour numbers are taken modulo 16, as in the picture files.
  SDL_Color colours[256];
  for (int k = 0; k < 256; ++k) {
    const Rgb& rgb = standardPalette[static_cast<std::size_t>(k & 15)];
    colours[k] = SDL_Color{rgb.red, rgb.green, rgb.blue, 255};
  }
  SDL_SetPaletteColors(frame_->format->palette, colours, 0, 256);
  SDL_ShowWindow(window_);
  if (fullscreen_) SDL_ShowCursor(SDL_DISABLE);
  SDL_StartTextInput();
  return true;
}

bool WindowHost::createWindow(int scale, std::string& whyNot) {
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(windowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             areaWidth * scale, areaHeight * scale, flags);
  if (window_ == nullptr) {
    whyNot = SDL_GetError();
    return false;
  }
  fullscreen_ = options_.fullscreen;
  SDL_SetWindowMinimumSize(window_, areaWidth / 4, areaHeight / 4);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_ == nullptr) {
    whyNot = SDL_GetError();
    return false;
  }
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               areaWidth, areaHeight);
  if (texture_ == nullptr) {
    whyNot = SDL_GetError();
    return false;
  }
  return true;
}

void WindowHost::close() {
  closeAudio();
  if (frame_ != nullptr) SDL_FreeSurface(frame_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  frame_ = nullptr;
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  if (sdlStarted_) SDL_Quit();
  sdlStarted_ = false;
}

void WindowHost::pushKey(std::string text) {
  if (breakSeen_ || keys_.size() >= maxQueuedKeys) return;
  keys_.push_back(std::move(text));
}

// The break key ends the program: key presses still waiting are dropped, and so is every
// one after it.
void WindowHost::breakKey() {
  breakSeen_ = true;
  keys_.clear();
}

void WindowHost::handleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // Closing the window ends the program as the break key does, and at once.
      closeRequested_ = true;
      breakKey();
      break;
    case SDL_KEYDOWN: {
      WindowKeyAction action = keyActionOfKeyDown(event.key.keysym.sym, event.key.keysym.mod);
      switch (action.type) {
        case WindowKeyAction::Type::key:
          pushKey(std::move(action.text));
          break;
        case WindowKeyAction::Type::brk:
          breakKey();
          break;
        case WindowKeyAction::Type::toggleFullscreen:
          if (event.key.repeat == 0) toggleFullscreen();
          break;
        case WindowKeyAction::Type::saveScreen:
          if (event.key.repeat == 0) saveScreen();
          break;
        case WindowKeyAction::Type::none:
          break;
      }
      break;
    }
    case SDL_TEXTINPUT:
      for (std::string& text : keyTextsOfTextInput(event.text.text)) pushKey(std::move(text));
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED:
          repaint_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
      repaint_ = true;
      break;
    case SDL_RENDER_DEVICE_RESET:
      // The texture went with the device: make it again.
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   areaWidth, areaHeight);
      repaint_ = true;
      break;
    default:
      break;
  }
}

void WindowHost::pollEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handleEvent(event);
  lastPumpMs_ = SDL_GetTicks64();
}

std::optional<Uint64> WindowHost::nextBlinkMs(Uint64 nowMs) const {
  if (!textShowing_) return std::nullopt;
  return blinkStartMs_ + ((nowMs - blinkStartMs_) / cursorBlinkMs + 1) * cursorBlinkMs;
}

bool WindowHost::sameScreen(const Display& display) const {
  if (shownImage_.pixels.empty() || display.graphicsShowing() != shownGraphics_) return false;
  if (shownGraphics_) {
    const GraphicsSurface::Picture& picture = display.graphics.picture();
    return std::equal(picture.begin(), picture.end(), shownPicture_.begin(), shownPicture_.end());
  }
  return display.font() == shownFont_ && display.text.border == shownText_.border &&
         display.text.cells == shownText_.cells;
}

void WindowHost::rememberScreen(const Display& display) {
  shownImage_ = renderDisplay(display);
  shownGraphics_ = display.graphicsShowing();
  if (shownGraphics_) {
    const GraphicsSurface::Picture& picture = display.graphics.picture();
    shownPicture_.assign(picture.begin(), picture.end());
  } else {
    shownText_ = display.text;
    shownFont_ = display.font();
    shownPicture_.clear();
  }
}

// Lays the remembered screen into the 4:3 frame: the graphics picture as it is, or the
// text picture between bands of the border colour, with the cursor when it is on.
void WindowHost::composeFrame(bool cursorOn) {
  auto frameRow = [&](int y) {
    return static_cast<std::uint8_t*>(frame_->pixels) +
           static_cast<std::ptrdiff_t>(y) * frame_->pitch;
  };
  const IndexedImage& image = shownImage_;
  const int top = shownGraphics_ ? 0 : textTop;
  const auto border = static_cast<std::uint8_t>(shownGraphics_ ? 0 : shownText_.border & 15);
  const bool fits = image.width == areaWidth && image.height + 2 * top == areaHeight &&
                    image.pixels.size() == static_cast<std::size_t>(image.width) * image.height;
  for (int y = 0; y < areaHeight; ++y) {
    std::uint8_t* out = frameRow(y);
    const int imageRow = y - top;
    if (fits && imageRow >= 0 && imageRow < image.height) {
      std::memcpy(out, &image.pixels[static_cast<std::size_t>(imageRow) * areaWidth], areaWidth);
    } else {
      std::memset(out, border, areaWidth);
    }
  }
  if (cursorOn) {
    const TextCell& cell = shownText_.cell(cursorRow_, cursorColumn_);
    const int left = (cursorColumn_ - 1) * Font::glyphWidth;
    for (int y = cursorFirstRow; y < Font::glyphHeight; ++y) {
      std::memset(frameRow(textTop + (cursorRow_ - 1) * Font::glyphHeight + y) + left,
                  cell.foreground & 15, Font::glyphWidth);
    }
  }
}

SDL_Rect WindowHost::contentRect() const {
  int width = areaWidth, height = areaHeight;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  int shownWidth, shownHeight;
  const int scale = std::min(width / areaWidth, height / areaHeight);
  if (scale >= 1) {
    shownWidth = areaWidth * scale;
    shownHeight = areaHeight * scale;
  } else if (width * areaHeight <= height * areaWidth) {
    // A window smaller than the screen: shrink to fit, keeping the shape.
    shownWidth = width;
    shownHeight = width * areaHeight / areaWidth;
  } else {
    shownHeight = height;
    shownWidth = height * areaWidth / areaHeight;
  }
  return SDL_Rect{(width - shownWidth) / 2, (height - shownHeight) / 2, shownWidth, shownHeight};
}

void WindowHost::present(const Display& display) {
  if (renderer_ == nullptr || texture_ == nullptr) return;
  const Uint64 nowMs = SDL_GetTicks64();
  const bool text = !display.graphicsShowing();
  const TextCursor& cursor = display.cursor();
  const int row = std::clamp(cursor.row, 1, TextScreen::rows);
  const int column = std::clamp(cursor.column, 1, TextScreen::columns);
  // A cursor that has just moved shows at once, so the eye finds it where typing goes on.
  if (text != textShowing_ || row != cursorRow_ || column != cursorColumn_) blinkStartMs_ = nowMs;
  textShowing_ = text;
  cursorRow_ = row;
  cursorColumn_ = column;
  const bool cursorOn = text && ((nowMs - blinkStartMs_) / cursorBlinkMs) % 2 == 0;

  const bool screenChanged = !sameScreen(display);
  if (screenChanged) rememberScreen(display);
  const bool cursorChanged = cursorOn != shownCursorOn_ ||
                             (cursorOn && (row != shownCursorRow_ || column != shownCursorColumn_));
  if (!repaint_ && !screenChanged && !cursorChanged) return;

  composeFrame(cursorOn);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(pixels, areaWidth, areaHeight, 32, pitch,
                                                           SDL_PIXELFORMAT_ARGB8888);
  if (target != nullptr) {
    SDL_BlitSurface(frame_, nullptr, target, nullptr);
    SDL_FreeSurface(target);
  }
  SDL_UnlockTexture(texture_);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const SDL_Rect area = contentRect();
  SDL_RenderCopy(renderer_, texture_, nullptr, &area);
  SDL_RenderPresent(renderer_);
  shownCursorOn_ = cursorOn;
  shownCursorRow_ = row;
  shownCursorColumn_ = column;
  repaint_ = false;
}

void WindowHost::waitOnce(const Display& display, std::optional<Uint64> deadlineMs) {
  const Uint64 nowMs = SDL_GetTicks64();
  std::optional<Uint64> wakeMs = deadlineMs;
  auto wakeBy = [&](std::optional<Uint64> atMs) {
    if (atMs && (!wakeMs || *atMs < *wakeMs)) wakeMs = atMs;
  };
  wakeBy(nextBlinkMs(nowMs));
  if (audioDevice_ != 0) wakeBy(nowMs + audioCheckMs);

  SDL_Event event;
  bool got;
  if (!wakeMs) {
    got = SDL_WaitEvent(&event) != 0;
  } else {
    const Uint64 waitMs = *wakeMs > nowMs ? *wakeMs - nowMs : 0;
    got = SDL_WaitEventTimeout(&event, static_cast<int>(std::min<Uint64>(waitMs, INT_MAX))) != 0;
  }
  if (got) {
    handleEvent(event);
    pollEvents();
  }
  serviceAudio(SDL_GetTicks64());
  present(display);
}

KeyEvent WindowHost::takeKey(const Display& display, int timeoutMs) {
  present(display);
  pollEvents();
  const Uint64 startMs = SDL_GetTicks64();
  std::optional<Uint64> deadlineMs;
  if (timeoutMs > 0) deadlineMs = startMs + static_cast<Uint64>(timeoutMs);
  for (;;) {
    if (breakSeen_) return KeyEvent::breakKey();
    if (!keys_.empty()) {
      std::string text = std::move(keys_.front());
      keys_.pop_front();
      return KeyEvent::key(std::move(text));
    }
    if (timeoutMs == 0 || (deadlineMs && SDL_GetTicks64() >= *deadlineMs)) {
      return KeyEvent::none();
    }
    waitOnce(display, deadlineMs);
  }
}

void WindowHost::waitUntil(const Display& display, double untilS) {
  present(display);
  pollEvents();
  if (!(untilS * 1000.0 < 1e15)) return;  // not a moment this clock will ever reach
  const auto deadlineMs = static_cast<Uint64>(std::max(0.0, std::ceil(untilS * 1000.0)));
  // The break key cuts the wait short: the program ends at the next key it takes.
  while (!breakSeen_ && SDL_GetTicks64() < deadlineMs) waitOnce(display, deadlineMs);
}

bool WindowHost::breakPending() {
  if (SDL_GetTicks64() - lastPumpMs_ >= busyPumpMs) pollEvents();
  return breakSeen_;
}

void WindowHost::toggleFullscreen() {
  if (window_ == nullptr) return;
  const bool wanted = !fullscreen_;
  if (SDL_SetWindowFullscreen(window_, wanted ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
  fullscreen_ = wanted;
  SDL_ShowCursor(fullscreen_ ? SDL_DISABLE : SDL_ENABLE);
  repaint_ = true;
}

// Writes the screen as last presented, without the cursor, to a file named after the
// moment, in the current directory. A second picture in the same second gets a number.
void WindowHost::saveScreen() const {
  if (shownImage_.pixels.empty()) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0) return;
  std::string name = std::string("qxrun-") + stamp + ".png";
  std::error_code error;
  for (int number = 2; std::filesystem::exists(name, error) && number < 1000; ++number) {
    name = std::string("qxrun-") + stamp + "-" + std::to_string(number) + ".png";
  }
  try {
    writePng(name, shownImage_);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "qxrun: cannot save the screen: %s\n", failure.what());
  }
}

bool WindowHost::openAudio() {
  if (audioDevice_ != 0) return true;
  if (options_.mute || audioUnavailable_) return false;
  SDL_AudioSpec wanted{};
  wanted.freq = audioSampleRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 1024;
  SDL_AudioSpec obtained{};
  // With no changes allowed, SDL converts our samples to whatever the device takes.
  audioDevice_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (audioDevice_ == 0) {
    audioUnavailable_ = true;  // no sound device: the program stays silent
    return false;
  }
  tones_.emplace(audioSampleRateHz);
  audioIdleSinceMs_ = 0;
  SDL_PauseAudioDevice(audioDevice_, 0);
  return true;
}

void WindowHost::closeAudio() {
  if (audioDevice_ != 0) SDL_CloseAudioDevice(audioDevice_);
  audioDevice_ = 0;
  tones_.reset();
}

void WindowHost::serviceAudio(Uint64 nowMs) {
  if (audioDevice_ == 0) return;
  if (SDL_GetQueuedAudioSize(audioDevice_) > 0) {
    audioIdleSinceMs_ = 0;
  } else if (audioIdleSinceMs_ == 0) {
    audioIdleSinceMs_ = nowMs;
  } else if (nowMs - audioIdleSinceMs_ >= audioIdleCloseMs) {
    closeAudio();
  }
}

void WindowHost::queueTone(double frequencyHz, double durationS) {
  if (!openAudio()) return;
  if (SDL_GetQueuedAudioSize(audioDevice_) > maxQueuedAudioBytes) return;
  const std::vector<std::int16_t> samples = tones_->tone(frequencyHz, durationS);
  if (samples.empty()) return;
  SDL_QueueAudio(audioDevice_, samples.data(),
                 static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
  audioIdleSinceMs_ = 0;
}

void WindowHost::finish(const Display& display) {
  present(display);
  const Uint64 endMs = SDL_GetTicks64() + finishDrainMs;
  bool sounding = audioDevice_ != 0 && !closeRequested_ &&
                  (SDL_GetQueuedAudioSize(audioDevice_) > 0 || audioIdleSinceMs_ == 0 ||
                   SDL_GetTicks64() - audioIdleSinceMs_ < audioTailMs);
  while (sounding && !closeRequested_ && SDL_GetQueuedAudioSize(audioDevice_) > 0 &&
         SDL_GetTicks64() < endMs) {
    waitOnce(display, std::min(endMs, SDL_GetTicks64() + audioCheckMs));
    sounding = audioDevice_ != 0;
  }
  if (sounding && !closeRequested_) SDL_Delay(static_cast<Uint32>(audioTailMs));
  close();
}

}  // namespace

std::unique_ptr<Host> makeWindowHost(const HostOptions& options, std::string& whyNot) {
  auto host = std::make_unique<WindowHost>(options);
  if (!host->open(whyNot)) return nullptr;
  return host;
}

}  // namespace qx

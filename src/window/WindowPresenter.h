#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "screen/Canvas.h"
#include "screen/Display.h"
#include "screen/ScreenImage.h"

namespace qx {

// Puts the display into the window: both screens in one 4:3 area scaled by whole numbers
// (or shrunk to fit), the text cursor blinking. A drawing that can be made at any size (the
// viewer) is drawn afresh at the window's own pixels instead, whenever they are more than the
// screen's: scaled by the largest factor that fits, whole or not. Draws only when the screen,
// the cursor or the window has changed.
class WindowPresenter {
 public:
  static constexpr int areaWidth = 640;
  static constexpr int areaHeight = 480;

  WindowPresenter() = default;
  ~WindowPresenter() { release(); }
  WindowPresenter(const WindowPresenter&) = delete;
  WindowPresenter& operator=(const WindowPresenter&) = delete;

  // Makes the renderer and the texture for `window`; false with the reason in `whyNot`.
  bool attach(SDL_Window* window, std::string& whyNot);
  // Makes the frame in colour numbers; false with the reason in `whyNot`.
  bool makeFrame(std::string& whyNot);
  // Frees the frame, the texture and the renderer.
  void release();

  // True when the renderer draws with OpenGL computed on the processor (as on a display
  // without a graphics card): scaling through it costs far more there than SDL's own
  // software renderer does.
  bool drawsWithSoftwareOpenGl() const;

  // The window must be drawn again regardless.
  void repaint() { repaint_ = true; }
  // The texture went with the render device: make it again.
  void resetDevice();

  // Shows `display` when what it shows differs from what the window shows, or the window
  // needs repainting; otherwise does nothing.
  void present(const Display& display);
  // When the cursor next blinks, while the text screen shows.
  std::optional<Uint64> nextBlinkMs(Uint64 nowMs) const;
  // The screen pixel (clamped to 640 x 480) under the window coordinates `windowX`,
  // `windowY` of `window`; nothing before the renderer is made.
  std::optional<std::pair<int, int>> screenPoint(SDL_Window* window, int windowX,
                                                 int windowY) const;
  // The screen as last presented, without the cursor.
  const IndexedImage& shownImage() const { return shownImage_; }

 private:
  bool sameScreen(const Display& display) const;
  void rememberScreen(const Display& display);
  void composeFrame(bool cursorOn);
  SDL_Rect contentRect() const;
  // Draws the display afresh at the renderer's size; false when the screen suits better.
  bool presentScaled(const Display& display, bool screenChanged);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  SDL_Surface* frame_ = nullptr;  // the 4:3 area in colour numbers, as it goes to the texture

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

  // The picture drawn at the window's size, while one is shown.
  SDL_Texture* scaledTexture_ = nullptr;
  std::unique_ptr<Canvas> scaledPicture_;
  int scaledWidth_ = 0, scaledHeight_ = 0;
  bool scaledShown_ = false;

  bool textShowing_ = false;
  int cursorRow_ = 0, cursorColumn_ = 0;
  Uint64 blinkStartMs_ = 0;
};

}  // namespace qx

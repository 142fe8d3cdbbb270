/*
 * Draws a Display into an SDL window and redraws only on a change. present() works out the
 * cursor's blink phase, compares the display with a remembered copy, then either lets
 * presentScaled() draw at the renderer's size or composes an 8-bit 640 x 480 frame that SDL
 * converts into a streaming texture. Both paths use the frame's palette and the repaint flag.
 * contentRect() tells where the screen lies in the window, for the drawing of the frame and for
 * screenPoint(). attach() and makeFrame() must both succeed before the first present().
 */
#include "window/WindowPresenter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "screen/Canvas.h"
#include "screen/Palette.h"

namespace qx {
namespace {

// Both screens fill the same 4:3 area: the graphics screen exactly, the 640 x 400 text
// screen centred in it with bands of the border colour above and below, so that the text
// keeps square pixels and the picture does not jump when the screen changes.
constexpr int textHeight = TextScreen::rows * Font::glyphHeight;
constexpr int textTop = (WindowPresenter::areaHeight - textHeight) / 2;

// The cursor is an underline on the two lowest pixel rows of its cell, on for one period
// and off for the next, at the pace of a desktop's text cursor.
constexpr Uint64 cursorBlinkMs = 500;
// Counted from 0 at the top of the cell; composeFrame() fills from here down to glyphHeight, so a
// taller glyph would get a thicker underline.
constexpr int cursorFirstRow = 14;

}  // namespace

// Overwrites the pointers without freeing what they held, so a second attach needs release()
// first. When only the texture fails, the renderer stays in place for release() to free.
bool WindowPresenter::attach(SDL_Window* window, std::string& whyNot) {
  renderer_ = SDL_CreateRenderer(window, -1, 0);
  if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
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

bool WindowPresenter::makeFrame(std::string& whyNot) {
  frame_ = SDL_CreateRGBSurfaceWithFormat(0, areaWidth, areaHeight, 8, SDL_PIXELFORMAT_INDEX8);
  if (frame_ == nullptr) {
    whyNot = SDL_GetError();
    return false;
  }
  // Colour numbers are taken modulo 16, as in the picture files.
  SDL_Color colours[256];
  // Filling 256 entries gives every byte value a defined colour: 17 shows as colour 1, since 17 &
  // 15 = 1. presentScaled() borrows this palette.
  for (int k = 0; k < 256; ++k) {
    const Rgb& rgb = standardPalette[static_cast<std::size_t>(k & 15)];
    colours[k] = SDL_Color{rgb.red, rgb.green, rgb.blue, 255};
  }
  SDL_SetPaletteColors(frame_->format->palette, colours, 0, 256);
  return true;
}

// Textures belong to their renderer and go before it, because SDL_DestroyRenderer frees the
// textures still attached. Clearing the pointers lets the destructor run this again after an
// explicit call.
void WindowPresenter::release() {
  if (scaledTexture_ != nullptr) SDL_DestroyTexture(scaledTexture_);
  scaledTexture_ = nullptr;
  scaledShown_ = false;
  if (frame_ != nullptr) SDL_FreeSurface(frame_);
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  frame_ = nullptr;
  texture_ = nullptr;
  renderer_ = nullptr;
}

bool WindowPresenter::drawsWithSoftwareOpenGl() const {
  SDL_RendererInfo info;
  // Comparing six characters also accepts SDL's OpenGL ES renderers, whose names begin the same
  // way.
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) {
    return false;
  }
  using GetString = const unsigned char* (*)(unsigned int);
  // The function is looked up at run time, so the program needs no link to an OpenGL library. It
  // answers for the context current on this thread.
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

// The scaled texture is left null for presentScaled() to make when it next draws. The new texture
// has no contents yet, hence the forced repaint.
void WindowPresenter::resetDevice() {
  if (scaledTexture_ != nullptr) SDL_DestroyTexture(scaledTexture_);
  scaledTexture_ = nullptr;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               areaWidth, areaHeight);
  repaint_ = true;
}

std::optional<Uint64> WindowPresenter::nextBlinkMs(Uint64 nowMs) const {
  if (!textShowing_) return std::nullopt;
  // Gives the first phase change strictly after nowMs: with a start at 1000, both 1500 and 1700
  // give 2000. The subtraction is unsigned, so nowMs must come from the SDL_GetTicks64 clock and
  // not lie before the start.
  return blinkStartMs_ + ((nowMs - blinkStartMs_) / cursorBlinkMs + 1) * cursorBlinkMs;
}

bool WindowPresenter::sameScreen(const Display& display) const {
  // An empty image means that nothing has been remembered yet, so the first call reports a change.
  if (shownImage_.pixels.empty() || display.graphicsShowing() != shownGraphics_) return false;
  if (shownGraphics_) {
    const GraphicsSurface::Picture& picture = display.graphics.picture();
    return std::equal(picture.begin(), picture.end(), shownPicture_.begin(), shownPicture_.end());
  }
  return display.font() == shownFont_ && display.text.border == shownText_.border &&
         display.text.cells == shownText_.cells;
}

// Keeps only the source of the mode showing. The other mode's copy may be stale, which does no
// harm because sameScreen() compares the mode first.
void WindowPresenter::rememberScreen(const Display& display) {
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
void WindowPresenter::composeFrame(bool cursorOn) {
  auto frameRow = [&](int y) {
    return static_cast<std::uint8_t*>(frame_->pixels) +
           static_cast<std::ptrdiff_t>(y) * frame_->pitch;
  };
  const IndexedImage& image = shownImage_;
  const int top = shownGraphics_ ? 0 : textTop;
  const auto border = static_cast<std::uint8_t>(shownGraphics_ ? 0 : shownText_.border & 15);
  // Guards the memcpy below: text needs 400 + 2 * 40 = 480 lines and graphics 480 + 0. An image of
  // another size is not copied, and the whole frame takes the border colour.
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

std::optional<std::pair<int, int>> WindowPresenter::screenPoint(SDL_Window* window, int windowX,
                                                                int windowY) const {
  if (renderer_ == nullptr || window == nullptr) return std::nullopt;
  // Window coordinates to the renderer's pixels (they differ on a high-density display),
  // then onto the screen inside the letterbox.
  int windowWidth = 1, windowHeight = 1, outputWidth = 1, outputHeight = 1;
  SDL_GetWindowSize(window, &windowWidth, &windowHeight);
  SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
  const SDL_Rect area = contentRect();
  if (windowWidth <= 0 || windowHeight <= 0 || area.w <= 0 || area.h <= 0) return std::nullopt;
  const long px = static_cast<long>(windowX) * outputWidth / windowWidth;
  const long py = static_cast<long>(windowY) * outputHeight / windowHeight;
  // A point in the letterbox lands on the nearest edge of the screen. With a 640-wide window, a
  // 1280-wide output and the area filling it, x = 100 becomes pixel 200 and then 200 * 640 / 1280
  // = 100.
  return std::pair{
      static_cast<int>(std::clamp((px - area.x) * areaWidth / area.w, 0L, areaWidth - 1L)),
      static_cast<int>(std::clamp((py - area.y) * areaHeight / area.h, 0L, areaHeight - 1L))};
}

// The result is in renderer pixels and depends on which drawing is showing. A 1600 x 900 output
// gives 1200 x 900 at x = 200 for the scaled drawing (factor 1.875), but 640 x 480 at 480,210 for
// the frame (factor 1).
SDL_Rect WindowPresenter::contentRect() const {
  int width = areaWidth, height = areaHeight;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  if (scaledShown_) {
    // The drawing made at the window's size: the screen's layout scaled to fit, centred.
    const double scale =
        std::min(static_cast<double>(width) / areaWidth, static_cast<double>(height) / areaHeight);
    const int shownWidth = static_cast<int>(areaWidth * scale);
    const int shownHeight = static_cast<int>(areaHeight * scale);
    return SDL_Rect{(width - shownWidth) / 2, (height - shownHeight) / 2, shownWidth, shownHeight};
  }
  int shownWidth, shownHeight;
  const int scale = std::min(width / areaWidth, height / areaHeight);
  if (scale >= 1) {
    shownWidth = areaWidth * scale;
    // Cross-multiplying finds the tighter side without fractions. For 320 x 400, 320 * 480 is
    // below 400 * 640, so the width rules and the picture is 320 x 240.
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

void WindowPresenter::present(const Display& display) {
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
  // Even periods show the cursor: 0 to 499 ms after the start it is on, 500 to 999 ms off.
  const bool cursorOn = text && ((nowMs - blinkStartMs_) / cursorBlinkMs) % 2 == 0;

  const bool screenChanged = !sameScreen(display);
  if (screenChanged) rememberScreen(display);
  if (!text && presentScaled(display, screenChanged)) {
    shownCursorOn_ = false;
    return;
  }
  // The window still holds the scaled drawing, so the frame must be drawn even if the screen is
  // unchanged. The flag is cleared before contentRect() runs, which would otherwise return the
  // fractional scaling.
  if (scaledShown_) repaint_ = true;
  scaledShown_ = false;
  const bool cursorChanged = cursorOn != shownCursorOn_ ||
                             (cursorOn && (row != shownCursorRow_ || column != shownCursorColumn_));
  if (!repaint_ && !screenChanged && !cursorChanged) return;

  composeFrame(cursorOn);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  // Wraps the locked texture memory as a surface so that the blit translates palette numbers to
  // ARGB. Freeing the surface leaves the pixels, which belong to the texture.
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(pixels, areaWidth, areaHeight, 32, pitch,
                                                           SDL_PIXELFORMAT_ARGB8888);
  if (target != nullptr) {
    SDL_BlitSurface(frame_, nullptr, target, nullptr);
    SDL_FreeSurface(target);
  }
  SDL_UnlockTexture(texture_);
  // Black fills whatever part of the window lies outside the content rectangle.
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

// Returning true means that the window already shows the scaled drawing or has just been given it.
// On false, present() goes on to the ordinary frame.
bool WindowPresenter::presentScaled(const Display& display, bool screenChanged) {
  if (!display.drawScaled || frame_ == nullptr) return false;
  int width = areaWidth, height = areaHeight;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return false;
  // Up to the screen's own size, the screen itself is exact.
  if (width <= areaWidth || height <= areaHeight) return false;
  width = std::min(width, Canvas::largest);
  height = std::min(height, Canvas::largest);
  const bool resized = width != scaledWidth_ || height != scaledHeight_;
  // Tested after the size is known, since a resize needs a new drawing even when the display is
  // the same.
  if (scaledShown_ && !repaint_ && !screenChanged && !resized) return true;
  if (scaledTexture_ == nullptr || resized) {
    if (scaledTexture_ != nullptr) SDL_DestroyTexture(scaledTexture_);
    scaledTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, width, height);
    if (scaledTexture_ == nullptr) return false;
    scaledWidth_ = width;
    scaledHeight_ = height;
  }
  // The canvas is checked apart from the texture: after resetDevice() the texture is gone while a
  // canvas of the right size can be used again.
  if (!scaledPicture_ || scaledPicture_->width() != width || scaledPicture_->height() != height) {
    scaledPicture_ = std::make_unique<Canvas>(width, height);
  }
  display.drawScaled(*scaledPicture_);
  // Colour numbers to the texture's colours through an indexed surface, as the screen goes.
  SDL_Surface* indexed =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(scaledPicture_->pixels().data()),
                                         width, height, 8, width, SDL_PIXELFORMAT_INDEX8);
  if (indexed == nullptr) return false;
  SDL_SetSurfacePalette(indexed, frame_->format->palette);
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(scaledTexture_, nullptr, &pixels, &pitch) != 0) {
    SDL_FreeSurface(indexed);
    return false;
  }
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, pitch,
                                                           SDL_PIXELFORMAT_ARGB8888);
  if (target != nullptr) {
    SDL_BlitSurface(indexed, nullptr, target, nullptr);
    SDL_FreeSurface(target);
  }
  SDL_FreeSurface(indexed);
  SDL_UnlockTexture(scaledTexture_);
  SDL_RenderCopy(renderer_, scaledTexture_, nullptr, nullptr);
  SDL_RenderPresent(renderer_);
  // From here contentRect(), and with it screenPoint(), follows the scaled layout.
  scaledShown_ = true;
  repaint_ = false;
  return true;
}

}  // namespace qx

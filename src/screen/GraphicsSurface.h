#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/Font.h"
#include "screen/TextScreen.h"

namespace qx {

// Where the next character of the text console goes, on the text screen or on the text
// cells of the graphics screen. Rows and columns count from 1. `scrollWaiting` is set when
// a character has landed in column 80 of the last printing row and the scroll it calls for
// has not happened yet (the cursor then stands at that cell).
struct TextCursor {
  int row = 1;
  int column = 1;
  bool scrollWaiting = false;
};

// What a pixel of the graphics screen was drawn as. Hosts that cannot show every pixel (a
// terminal's character cells) keep what matters most where pixels must share a cell: a truck
// marker over a label over a node over a road or outline over the frame, and the roads' shapes
// beneath the network least of all. Later layers in this order matter more. A pixel painted in
// colour 0 belongs to no layer.
enum class PixelLayer : std::uint8_t {
  none,
  shape,
  frame,
  outline,
  road,
  node,
  label,
  marker,
  text
};

// What a cell of 8 x 16 pixels of the graphics screen shows, as the screen recorded it: black
// throughout, one character that the text console wrote (in its colour on black, with
// nothing drawn over it since), or anything else that was drawn.
struct GraphicsCell {
  enum class Content : std::uint8_t { blank, text, drawing };
  Content content = Content::blank;
  std::uint8_t character = ' ';
  std::uint8_t colour = 0;  // 0 to 15

  bool operator==(const GraphicsCell&) const = default;
};

// The 640 x 480 16-colour screen of the traffic display: a picture of colour numbers with a
// viewport, a world window, lines, boxes, circles, a stroke pen and 80 x 25 text cells of
// 8 x 16 pixels. Knows nothing of any real display. Invalid requests throw qx::Failure
// (FailureKind::badGraphics).
class GraphicsSurface {
 public:
  static constexpr int width = 640;
  static constexpr int height = 480;
  using Picture = std::array<std::uint8_t, width * height>;

  explicit GraphicsSurface(const Font* font = nullptr);

  void setFont(const Font* font) { font_ = font; }
  const Font* font() const { return font_; }

  void enterGraphicsMode();
  void leaveGraphicsMode();
  bool graphicsMode() const { return graphicsMode_; }

  void clearViewport();
  void setViewport(int x1, int y1, int x2, int y2);
  void setWorldWindow(float x1, float y1, float x2, float y2);
  void drawLine(float x1, float y1, float x2, float y2, std::optional<int> colour = {});
  void drawBox(float x1, float y1, float x2, float y2, std::optional<int> colour = {});
  void drawCircle(float centreX, float centreY, float radius, int colour);
  void setStrokeScale(int n);
  void movePen(int x, int y);
  void drawStrokes(std::string_view strokes);

  int strokeScale() const { return strokeScale_; }

  // The digits of a node label drawn with the pen from (`penX`, `penY`) (pixels from the
  // viewport origin, the first digit's bottom-left corner), so that a host that cannot show
  // the strokes can write the digits as characters. Forgotten with the picture.
  struct LabelNote {
    long x = 0, y = 0;  // screen pixels
    std::string digits;
  };
  void noteLabel(long penX, long penY, std::string digits);
  const std::vector<LabelNote>& labels() const { return labels_; }

  // The layer that what is drawn from now on belongs to; entering graphics mode sets
  // PixelLayer::frame. Text cells are always PixelLayer::text.
  void setLayer(PixelLayer layer) { layer_ = layer; }
  PixelLayer layer() const { return layer_; }

  // Text cells. Colour numbers are taken modulo 16.
  static constexpr int textRows = 25;
  static constexpr int textColumns = 80;
  int textColour() const { return textColour_; }
  void setTextColour(int colour);
  TextCursor& textCursor() { return textCursor_; }
  const TextCursor& textCursor() const { return textCursor_; }
  // Paints the cell at `row`, `column` (from 1) with the glyph of `character` in the text
  // colour on colour 0; without a font the cell is painted blank. The viewport does not
  // apply. A cell outside the 80 x 25 grid is left alone.
  void paintCell(int row, int column, std::uint8_t character);
  // Moves pixel rows 16 to 383 up by 16 and paints rows 368 to 383 in colour 0.
  void scrollTextRows();

  // The record of the cells: rows 1 to 25 are the text grid, rows 26 to 30 the strip of
  // pixels below it, which only drawing reaches.
  static constexpr int cellRows = height / Font::glyphHeight;
  const GraphicsCell& cell(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * textColumns + column - 1)];
  }

  // Paints a cell like paintCell, in any of the screen's 30 rows: only drawings that own the
  // whole screen (the viewer) write rows 26 to 30; paintCell keeps to the console's grid.
  void paintScreenCell(int row, int column, std::uint8_t character);

  // Text in the screen font at any pixel: `x`, `y` the top-left corner of the first glyph
  // in pixels from the viewport origin, clipped to the viewport; only the glyph's lit pixels
  // are painted. The world window does not apply.
  void drawGlyphs(long x, long y, std::string_view text, int colour);

  // Starts a new picture without leaving graphics mode: every pixel black, the whole screen
  // as the viewport with its origin at (0, 0), no world window, every cell blank and the
  // text cursor at row 1, column 1. Text colour and stroke scale keep their values.
  void clearScreen();
  // Back to plain pixel coordinates from the viewport origin.
  void clearWorldWindow() { worldWindow_ = false; }

  std::uint8_t pixel(int x, int y) const { return picture_[y * width + x]; }
  const Picture& picture() const { return picture_; }
  using Layers = std::array<PixelLayer, width * height>;
  PixelLayer layerAt(int x, int y) const { return layers_[y * width + x]; }
  const Layers& layers() const { return layers_; }

  // Where a point in current coordinates lands on the screen (rounded half to even). Values
  // beyond +-1e15 pixels are clamped there and a NaN counts as 0, so any float converts.
  struct Pixel {
    long x, y;
  };
  Pixel mapPoint(float x, float y) const;
  // Pixels per unit of the world window upwards, as circle radii are scaled (1 without one).
  float pixelsPerUnit() const { return worldWindow_ ? windowScaleY_ : 1.0f; }

 private:
  // Black picture, whole-screen viewport at (0, 0), no world window.
  void discardPicture();
  void plot(long x, long y, std::uint8_t colour);  // clipped to the viewport
  void drawPixelLine(long x1, long y1, long x2, long y2, std::uint8_t colour);

  GraphicsCell& cellAt(long x, long y) {
    return cells_[static_cast<std::size_t>(y / Font::glyphHeight * textColumns +
                                           x / Font::glyphWidth)];
  }
  void recordPixel(long x, long y, std::uint8_t colour);

  const Font* font_;
  std::array<GraphicsCell, cellRows * textColumns> cells_{};
  bool graphicsMode_ = false;
  Picture picture_{};
  Layers layers_{};
  std::vector<LabelNote> labels_;
  PixelLayer layer_ = PixelLayer::frame;
  int clipLeft_ = 0, clipTop_ = 0, clipRight_ = width - 1, clipBottom_ = height - 1;
  bool worldWindow_ = false;
  float xMin_ = 0, yMin_ = 0, xMax_ = 0, yMax_ = 0;
  float windowScaleX_ = 1, windowScaleY_ = 1;
  int textColour_ = 15;
  TextCursor textCursor_;
  int strokeScale_ = 4;
  long penX_ = 0, penY_ = 0;
};

}  // namespace qx

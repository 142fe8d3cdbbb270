#include "screen/GraphicsSurface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/Failure.h"

namespace qx {
namespace {

using Picture = GraphicsSurface::Picture;
using PixelSet = std::set<std::pair<long, long>>;  // (column, row)

constexpr int W = GraphicsSurface::width;
constexpr int H = GraphicsSurface::height;

std::unique_ptr<Picture> blankPicture() {
  return std::make_unique<Picture>();
}

void paint(Picture& picture, const PixelSet& pixels, std::uint8_t colour) {
  for (auto [x, y] : pixels) picture[y * W + x] = colour;
}

// Compares the whole picture and names the first pixel (in reading order) that differs.
::testing::AssertionResult pictureIs(const GraphicsSurface& surface, const Picture& expected) {
  if (surface.picture() == expected) return ::testing::AssertionSuccess();
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      int want = expected[y * W + x], got = surface.pixel(x, y);
      if (want != got) {
        return ::testing::AssertionFailure() << "first pixel difference at x=" << x << ", y=" << y
                                             << ": expected colour " << want << ", got " << got;
      }
    }
  }
  return ::testing::AssertionFailure() << "pictures differ";
}

// Exactly `pixels` in `colour` on black.
::testing::AssertionResult onlyPixels(const GraphicsSurface& surface, const PixelSet& pixels,
                                      std::uint8_t colour) {
  auto expected = blankPicture();
  paint(*expected, pixels, colour);
  return pictureIs(surface, *expected);
}

PixelSet litPixels(const GraphicsSurface& surface) {
  PixelSet lit;
  const Picture& picture = surface.picture();
  for (int i = 0; i < W * H; ++i) {
    if (picture[i] != 0) lit.insert({i % W, i / W});
  }
  return lit;
}

PixelSet horizontalRun(long row, long fromColumn, long toColumn) {
  PixelSet run;
  for (long x = std::min(fromColumn, toColumn); x <= std::max(fromColumn, toColumn); ++x) {
    run.insert({x, row});
  }
  return run;
}

PixelSet verticalRun(long column, long fromRow, long toRow) {
  PixelSet run;
  for (long y = std::min(fromRow, toRow); y <= std::max(fromRow, toRow); ++y) {
    run.insert({column, y});
  }
  return run;
}

PixelSet unite(std::initializer_list<PixelSet> sets) {
  PixelSet all;
  for (const PixelSet& s : sets) all.insert(s.begin(), s.end());
  return all;
}

bool insideRect(std::pair<long, long> p, long left, long top, long right, long bottom) {
  return p.first >= left && p.first <= right && p.second >= top && p.second <= bottom;
}

// A small deterministic generator, so that the property tests are repeatable.
struct Lcg {
  std::uint32_t state;
  long next(long low, long high) {
    state = state * 1664525u + 1013904223u;
    return low + static_cast<long>((state >> 8) % static_cast<std::uint32_t>(high - low + 1));
  }
};

void expectBadGraphics(const std::function<void()>& action, const std::string& what) {
  try {
    action();
    ADD_FAILURE() << what << ": no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.kind(), FailureKind::badGraphics) << what;
  }
}

// The map's drawing state: the plot rectangle as viewport and the map window on it.
class MapSurface : public ::testing::Test {
 protected:
  void SetUp() override {
    surface.enterGraphicsMode();
    surface.setViewport(10, 7, 440, 467);
    surface.setWorldWindow(1, 1, 100, 100);
  }
  GraphicsSurface surface;
};

// --- modes -----------------------------------------------------------------------------

TEST(GraphicsSurfaceMode, EnteringResetsEverythingButTheStrokeScale) {
  GraphicsSurface surface;
  EXPECT_EQ(surface.strokeScale(), 4);

  surface.enterGraphicsMode();
  EXPECT_TRUE(surface.graphicsMode());
  surface.drawLine(0, 0, 639, 479, 9);
  surface.setViewport(100, 100, 200, 200);
  surface.setWorldWindow(0, 0, 10, 10);
  surface.setTextColour(3);
  surface.textCursor() = {5, 6, true};
  surface.setStrokeScale(7);
  surface.leaveGraphicsMode();
  EXPECT_FALSE(surface.graphicsMode());
  EXPECT_TRUE(litPixels(surface).empty()) << "leaving discards the picture";
  surface.enterGraphicsMode();

  EXPECT_TRUE(litPixels(surface).empty());
  // No window and the origin at (0, 0): coordinates are plain screen pixels.
  GraphicsSurface::Pixel p = surface.mapPoint(3, 4);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);
  EXPECT_EQ(surface.textColour(), 15);
  EXPECT_EQ(surface.textCursor().row, 1);
  EXPECT_EQ(surface.textCursor().column, 1);
  EXPECT_FALSE(surface.textCursor().scrollWaiting);
  EXPECT_EQ(surface.strokeScale(), 7);
  // The whole screen is the clip rectangle again.
  surface.drawLine(0, 479, 639, 479);
  EXPECT_TRUE(onlyPixels(surface, horizontalRun(479, 0, 639), 15));
}

// --- colours ---------------------------------------------------------------------------

TEST(GraphicsSurfaceColour, OnlyTheLowFourBitsCount) {
  const std::pair<int, int> cases[] = {
      {16, 0},  {-1, 15},  {31, 15},         {7, 7},
      {-16, 0}, {255, 15}, {0x7fffffff, 15}, {std::numeric_limits<int>::min(), 0}};
  for (auto [given, used] : cases) {
    GraphicsSurface surface;
    surface.enterGraphicsMode();
    surface.drawLine(5, 5, 20, 5, 5);  // so that colour 0 shows as a change
    surface.drawLine(5, 5, 20, 5, given);
    EXPECT_EQ(surface.pixel(12, 5), used) << "line colour " << given;
    surface.drawCircle(100, 100, 10, 5);
    surface.drawCircle(100, 100, 10, given);
    EXPECT_EQ(surface.pixel(110, 100), used) << "circle colour " << given;
    surface.setTextColour(given);
    EXPECT_EQ(surface.textColour(), used) << "text colour " << given;
  }
}

// --- lines and boxes in screen pixels --------------------------------------------------

TEST(GraphicsSurfaceLine, FrameBoxInDefaultWhite) {
  GraphicsSurface surface;
  surface.enterGraphicsMode();
  surface.drawBox(8, 5, 442, 469);
  EXPECT_TRUE(onlyPixels(surface,
                         unite({horizontalRun(5, 8, 442), horizontalRun(469, 8, 442),
                                verticalRun(8, 5, 469), verticalRun(442, 5, 469)}),
                         15));
}

TEST(GraphicsSurfaceLine, TickMarksBothEndsIncluded) {
  GraphicsSurface surface;
  surface.enterGraphicsMode();
  surface.drawLine(10, 469, 10, 473);
  surface.drawLine(440, 469, 440, 473);
  surface.drawLine(8, 467, 4, 467);  // drawn right to left
  surface.drawLine(8, 5, 8, 1);      // drawn bottom to top
  EXPECT_TRUE(onlyPixels(surface,
                         unite({verticalRun(10, 469, 473), verticalRun(440, 469, 473),
                                horizontalRun(467, 4, 8), verticalRun(8, 1, 5)}),
                         15));
}

TEST(GraphicsSurfaceLine, BresenhamPixelsInEveryDirection) {
  // A shallow and a steep line, each drawn from either end.
  const PixelSet shallow{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}};
  const PixelSet steep{{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}};
  struct Case {
    float x1, y1, x2, y2;
    PixelSet pixels;
  };
  auto shifted = [](const PixelSet& set, long dx, long dy, int flipX) {
    PixelSet out;
    for (auto [x, y] : set) out.insert({dx + flipX * x, dy + y});
    return out;
  };
  const Case cases[] = {
      {100, 100, 105, 102, shifted(shallow, 100, 100, 1)},
      {105, 102, 100, 100, shifted(shallow, 100, 100, 1)},
      {100, 100, 102, 105, shifted(steep, 100, 100, 1)},
      {102, 105, 100, 100, shifted(steep, 100, 100, 1)},
      {100, 100, 95, 102, shifted(shallow, 100, 100, -1)},
      {95, 102, 100, 100, shifted(shallow, 100, 100, -1)},
      {300, 200, 300, 200, PixelSet{{300, 200}}},
      {0, 0, 4, 4, PixelSet{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
  };
  for (const Case& c : cases) {
    GraphicsSurface surface;
    surface.enterGraphicsMode();
    surface.drawLine(c.x1, c.y1, c.x2, c.y2, 4);
    EXPECT_TRUE(onlyPixels(surface, c.pixels, 4))
        << "line (" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")";
  }
}

// Clipping keeps exactly the pixels of the whole line that lie inside the clip rectangle,
// and a line has the same pixels in both directions.
TEST(GraphicsSurfaceLine, ClippedLineIsTheVisiblePartOfTheWholeLine) {
  const long left = 100, top = 50, right = 400, bottom = 300;
  Lcg random{12345};
  for (int trial = 0; trial < 300; ++trial) {
    long x1 = random.next(-300, 900), y1 = random.next(-300, 800);
    long x2 = random.next(-300, 900), y2 = random.next(-300, 800);
    GraphicsSurface whole, reversed, clipped;
    for (GraphicsSurface* s : {&whole, &reversed, &clipped}) s->enterGraphicsMode();
    // The full-screen lines have their ends on screen, so nothing of them is clipped.
    long sx1 = std::clamp(x1, 0L, W - 1L), sy1 = std::clamp(y1, 0L, H - 1L);
    long sx2 = std::clamp(x2, 0L, W - 1L), sy2 = std::clamp(y2, 0L, H - 1L);
    whole.drawLine(sx1, sy1, sx2, sy2);
    reversed.drawLine(sx2, sy2, sx1, sy1);
    ASSERT_TRUE(pictureIs(reversed, whole.picture()))
        << "line (" << sx1 << ", " << sy1 << ")-(" << sx2 << ", " << sy2 << ") reversed";
    PixelSet all = litPixels(whole);
    ASSERT_EQ(all.size(),
              static_cast<std::size_t>(std::max(std::labs(sx2 - sx1), std::labs(sy2 - sy1)) + 1));
    ASSERT_TRUE(all.count({sx1, sy1}) && all.count({sx2, sy2}));

    clipped.setViewport(left, top, right, bottom);
    clipped.drawLine(sx1 - left, sy1 - top, sx2 - left, sy2 - top);
    PixelSet visible;
    for (auto p : all) {
      if (insideRect(p, left, top, right, bottom)) visible.insert(p);
    }
    ASSERT_TRUE(onlyPixels(clipped, visible, 15))
        << "line (" << sx1 << ", " << sy1 << ")-(" << sx2 << ", " << sy2 << ") clipped";
  }
}

// --- the map's window -------------------------------------------------------------------

TEST_F(MapSurface, MapPointsLandOnThePlotRectangle) {
  struct Case {
    float x, y;
    long column, row;
  };
  const Case cases[] = {
      {1, 1, 10, 467},    {100, 100, 440, 7}, {50, 50, 223, 239},
      {100, 1, 440, 467}, {1, 100, 10, 7},    {150, 50, 657, 239},
  };
  for (const Case& c : cases) {
    GraphicsSurface::Pixel p = surface.mapPoint(c.x, c.y);
    EXPECT_EQ(p.x, c.column) << "map point (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(p.y, c.row) << "map point (" << c.x << ", " << c.y << ")";
  }
}

TEST_F(MapSurface, ReversedWindowCornersMapTheSame) {
  GraphicsSurface other;
  other.enterGraphicsMode();
  other.setViewport(440, 467, 10, 7);
  other.setWorldWindow(100, 100, 1, 1);
  for (float v : {1.0f, 13.7f, 50.0f, 99.5f}) {
    EXPECT_EQ(other.mapPoint(v, 101 - v).x, surface.mapPoint(v, 101 - v).x);
    EXPECT_EQ(other.mapPoint(v, 101 - v).y, surface.mapPoint(v, 101 - v).y);
  }
}

TEST_F(MapSurface, LineIsClippedAtTheViewportEdge) {
  surface.drawLine(50, 50, 150, 50, 7);
  EXPECT_TRUE(onlyPixels(surface, horizontalRun(239, 223, 440), 7));
}

TEST_F(MapSurface, FarCoordinatesAreClippedWithoutOverflow) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  surface.drawLine(-1e30f, 50, 1e30f, 50, 7);
  surface.drawLine(50, -inf, 50, inf, 7);
  EXPECT_TRUE(
      onlyPixels(surface, unite({horizontalRun(239, 10, 440), verticalRun(223, 7, 467)}), 7));

  // Whatever these draw stays inside the plot rectangle (and they finish).
  surface.drawLine(-1e30f, -1e30f, 1e30f, 1e30f, 5);
  surface.drawLine(nan, 50, 60, nan, 5);
  surface.drawLine(3e38f, -3e38f, -3e38f, 3e38f, 5);
  surface.drawBox(-1e20f, -1e20f, 1e20f, 1e20f, 5);
  surface.drawCircle(50, 50, 1e30f, 5);
  surface.drawCircle(1e30f, -1e30f, 1e30f, 5);
  surface.drawCircle(nan, inf, nan, 5);
  for (auto p : litPixels(surface)) {
    ASSERT_TRUE(insideRect(p, 10, 7, 440, 467)) << "pixel " << p.first << ", " << p.second;
  }
  GraphicsSurface::Pixel far = surface.mapPoint(1e30f, -1e30f);
  EXPECT_GT(far.x, 640);
  EXPECT_GT(far.y, 480);
}

// --- circles ---------------------------------------------------------------------------

// Checks the outline around `centre` with radius `r`: the four axis pixels are drawn,
// nothing lies farther out than r on either axis, every pixel lies within half a pixel or
// so of the true circle, and the outline is symmetric about both axes.
void expectOutline(const PixelSet& lit, long cx, long cy, long r, const std::string& what) {
  for (auto p : {std::pair{cx + r, cy}, std::pair{cx - r, cy}, std::pair{cx, cy + r},
                 std::pair{cx, cy - r}}) {
    EXPECT_TRUE(lit.count(p)) << what << ": axis pixel " << p.first << ", " << p.second;
  }
  for (auto [x, y] : lit) {
    long dx = x - cx, dy = y - cy;
    EXPECT_LE(std::max(std::labs(dx), std::labs(dy)), r) << what << ": pixel " << x << ", " << y;
    double distance = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    EXPECT_LT(std::fabs(distance - r), 1.0) << what << ": pixel " << x << ", " << y;
    EXPECT_TRUE(lit.count({cx - dx, cy + dy}) && lit.count({cx + dx, cy - dy}))
        << what << ": mirror of " << x << ", " << y;
  }
}

TEST_F(MapSurface, CircleRadiusUsesTheVerticalScale) {
  struct Case {
    float radius;
    long rPixel;
  };
  // 0.4 and 2 map units are 1.86 and 9.29 pixels; 0.1 rounds to 0, drawn as 1 pixel, and
  // so is a negative radius.
  const Case cases[] = {{0.4f, 2}, {2.0f, 9}, {0.1f, 1}, {0.0f, 1}, {-3.0f, 1}, {4.0f, 19}};
  for (const Case& c : cases) {
    surface.enterGraphicsMode();
    surface.setViewport(10, 7, 440, 467);
    surface.setWorldWindow(1, 1, 100, 100);
    surface.drawCircle(50, 50, c.radius, 7);
    expectOutline(litPixels(surface), 223, 239, c.rPixel, "radius " + std::to_string(c.radius));
  }
}

TEST(GraphicsSurfaceCircle, RadiusOneIsTheFourNeighbours) {
  GraphicsSurface surface;
  surface.enterGraphicsMode();
  surface.drawCircle(20, 30, 0.4f, 2);  // without a window the radius is in pixels
  EXPECT_TRUE(onlyPixels(surface, {{21, 30}, {19, 30}, {20, 31}, {20, 29}}, 2));
}

// The incremental midpoint circle, written out step by step, as the reference for the
// outline of every radius.
PixelSet midpointCircle(long cx, long cy, long r) {
  PixelSet out;
  long x = r, y = 0, decision = 1 - r;
  while (y <= x) {
    for (auto [a, b] : {std::pair{x, y}, std::pair{y, x}}) {
      out.insert({cx + a, cy + b});
      out.insert({cx - a, cy + b});
      out.insert({cx + a, cy - b});
      out.insert({cx - a, cy - b});
    }
    ++y;
    if (decision < 0) {
      decision += 2 * y + 1;
    } else {
      --x;
      decision += 2 * (y - x) + 1;
    }
  }
  return out;
}

TEST(GraphicsSurfaceCircle, OutlineIsTheMidpointCircle) {
  for (long r = 1; r <= 235; r += (r < 40 ? 1 : 13)) {
    GraphicsSurface surface;
    surface.enterGraphicsMode();
    surface.drawCircle(320, 240, static_cast<float>(r), 6);
    ASSERT_TRUE(onlyPixels(surface, midpointCircle(320, 240, r), 6)) << "radius " << r;
  }
}

TEST(GraphicsSurfaceCircle, EachPixelIsClippedOnItsOwn) {
  const long left = 10, top = 7, right = 440, bottom = 467;
  struct Case {
    long cx, cy, r;
  };
  // Centres inside, on and beyond the edges and corners of the viewport.
  const Case cases[] = {{12, 200, 9},  {440, 467, 30},  {-5, 100, 20}, {225, 0, 100},
                        {300, 470, 5}, {225, 237, 300}, {0, 0, 60}};
  for (const Case& c : cases) {
    GraphicsSurface whole, clipped;
    whole.enterGraphicsMode();
    clipped.enterGraphicsMode();
    whole.drawCircle(c.cx, c.cy, c.r, 3);
    clipped.setViewport(left, top, right, bottom);
    clipped.drawCircle(c.cx - left, c.cy - top, c.r, 3);
    PixelSet full = midpointCircle(c.cx, c.cy, c.r), visible;
    for (auto p : full) {
      if (insideRect(p, left, top, right, bottom)) visible.insert(p);
    }
    EXPECT_TRUE(onlyPixels(clipped, visible, 3))
        << "centre " << c.cx << ", " << c.cy << " radius " << c.r;
  }
}

TEST(GraphicsSurfaceCircle, HugeCircleThroughTheViewportIsDrawnThere) {
  // The centre lies a million pixels above the viewport; the arc crosses it at row 239.
  GraphicsSurface surface;
  surface.enterGraphicsMode();
  surface.setViewport(10, 7, 440, 467);
  const long cx = 215, cy = -1000000, r = 1000232;  // relative to the origin (10, 7)
  surface.drawCircle(cx, cy, r, 9);
  PixelSet lit = litPixels(surface);
  std::set<long> columns;
  for (auto [x, y] : lit) {
    ASSERT_TRUE(insideRect({x, y}, 10, 7, 440, 467));
    double dx = static_cast<double>(x - 10 - cx), dy = static_cast<double>(y - 7 - cy);
    EXPECT_LT(std::fabs(std::sqrt(dx * dx + dy * dy) - r), 1.0) << "pixel " << x << ", " << y;
    columns.insert(x);
  }
  EXPECT_TRUE(lit.count({225, 239})) << "the arc's top";
  EXPECT_EQ(columns.size(), 431u) << "the arc spans the viewport's width";
}

// --- viewport and window errors ---------------------------------------------------------

TEST(GraphicsSurfaceViewport, CornersAreOrderedAndCheckedAgainstTheScreen) {
  GraphicsSurface surface;
  surface.enterGraphicsMode();
  surface.setViewport(440, 467, 10, 7);
  EXPECT_EQ(surface.mapPoint(0, 0).x, 10);
  EXPECT_EQ(surface.mapPoint(0, 0).y, 7);
  surface.setViewport(0, 0, 639, 479);  // the whole screen is allowed

  const int bad[][4] = {{10, 7, 10, 467},   {10, 7, 440, 7},   {-1, 7, 440, 467},
                        {10, -1, 440, 467}, {10, 7, 640, 467}, {10, 7, 440, 480}};
  for (auto& v : bad) {
    expectBadGraphics([&] { surface.setViewport(v[0], v[1], v[2], v[3]); },
                      "viewport " + std::to_string(v[0]) + "," + std::to_string(v[1]) + "," +
                          std::to_string(v[2]) + "," + std::to_string(v[3]));
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float badWindows[][4] = {{1, 1, 1, 100},
                                 {1, 5, 100, 5},
                                 {nan, 1, 100, 100},
                                 {1, 1, std::numeric_limits<float>::infinity(), 100}};
  for (auto& v : badWindows) {
    expectBadGraphics([&] { surface.setWorldWindow(v[0], v[1], v[2], v[3]); }, "world window");
  }
}

TEST(GraphicsSurfaceViewport, PixelCoordinatesCountFromTheOriginRoundedHalfToEven) {
  GraphicsSurface surface;
  surface.enterGraphicsMode();
  surface.setViewport(10, 7, 440, 467);
  const std::pair<float, long> cases[] = {{0.5f, 0},   {1.5f, 2},  {2.5f, 2}, {-0.5f, 0},
                                          {-1.5f, -2}, {3.49f, 3}, {3.51f, 4}};
  for (auto [value, rounded] : cases) {
    EXPECT_EQ(surface.mapPoint(value, 0).x, 10 + rounded) << value;
    EXPECT_EQ(surface.mapPoint(0, value).y, 7 + rounded) << value;
  }
}

TEST_F(MapSurface, ClearViewportLeavesTheOutsideAlone) {
  std::array<Font::Glyph, 256> glyphs{};
  glyphs['x'].fill(0x81);
  Font font(glyphs);
  surface.setFont(&font);
  surface.enterGraphicsMode();
  surface.drawBox(8, 5, 442, 469);
  surface.drawLine(0, 0, 639, 479, 12);  // crosses inside and outside
  surface.paintCell(1, 58, 'x');         // the side panel
  auto before = std::make_unique<Picture>(surface.picture());
  surface.setViewport(10, 7, 440, 467);
  surface.setWorldWindow(1, 1, 100, 100);
  surface.drawCircle(50, 50, 10, 7);
  surface.textCursor() = {12, 40, true};

  surface.clearViewport();
  auto expected = std::make_unique<Picture>(*before);
  for (int y = 7; y <= 467; ++y) {
    for (int x = 10; x <= 440; ++x) (*expected)[y * W + x] = 0;
  }
  EXPECT_TRUE(pictureIs(surface, *expected));
  EXPECT_EQ(surface.textCursor().row, 1);
  EXPECT_EQ(surface.textCursor().column, 1);
  EXPECT_FALSE(surface.textCursor().scrollWaiting);
}

// --- strokes ---------------------------------------------------------------------------

TEST_F(MapSurface, StrokesCountFromTheViewportOriginIgnoringTheWindow) {
  surface.movePen(216, 237);
  surface.setStrokeScale(3);
  surface.drawStrokes("U8R4D8L4");
  EXPECT_TRUE(onlyPixels(surface,
                         unite({horizontalRun(238, 226, 229), horizontalRun(244, 226, 229),
                                verticalRun(226, 238, 244), verticalRun(229, 238, 244)}),
                         15));
}

// The ten digit labels of the map, drawn at stroke scale 3 from their bottom-left corner.
TEST_F(MapSurface, DigitStrokesGiveTheirGlyphs) {
  const char* const strokes[10] = {
      "U8R4D8L4",         "BU4E4D8BL4",       "BU8R4D4L4D4R4BL4",   "R4U4L4BU4R4D4BH4",
      "BU8D4R4BU4D8BL4",  "BU8BR4L4D4R4D4L4", "R4U4L4U4R4BD4BL4D4", "BU8R4D8BL8",
      "R4U4L4U4R4D4L4D4", "BR4U8L4D4R4D4BL4",
  };
  const char* const glyphs[10][7] = {
      {"####", "#..#", "#..#", "#..#", "#..#", "#..#", "####"},
      {"...#", "..##", ".#.#", "#..#", "...#", "...#", "...#"},
      {"####", "...#", "...#", "####", "#...", "#...", "####"},
      {"####", "...#", "...#", "####", "...#", "...#", "####"},
      {"#..#", "#..#", "#..#", "####", "...#", "...#", "...#"},
      {"####", "#...", "#...", "####", "...#", "...#", "####"},
      {"####", "#...", "#...", "####", "#..#", "#..#", "####"},
      {"####", "...#", "...#", "...#", "...#", "...#", "...#"},
      {"####", "#..#", "#..#", "####", "#..#", "#..#", "####"},
      {"####", "#..#", "#..#", "####", "...#", "...#", "...#"},
  };
  const long penX = 100, penY = 120;  // screen pixel (110, 127)
  for (int d = 0; d < 10; ++d) {
    surface.enterGraphicsMode();
    surface.setViewport(10, 7, 440, 467);
    surface.setStrokeScale(3);
    surface.movePen(penX, penY);
    surface.drawStrokes(strokes[d]);
    PixelSet expected;
    for (int row = 0; row < 7; ++row) {
      for (int column = 0; column < 4; ++column) {
        if (glyphs[d][row][column] == '#')
          expected.insert({10 + penX + column, 7 + penY - 6 + row});
      }
    }
    EXPECT_TRUE(onlyPixels(surface, expected, 15)) << "digit " << d;
  }
}

TEST(GraphicsSurfaceStrokes, DistanceIsCountTimesScaleOverFourCutOff) {
  struct Case {
    int scale;
    const char* strokes;
    long distance;
  };
  const Case cases[] = {{4, "R", 1},  {4, "R10", 10}, {1, "R3", 0},   {1, "R4", 1},
                        {3, "R5", 3}, {255, "R", 63}, {2, "R007", 3}, {3, "R0", 0}};
  for (const Case& c : cases) {
    GraphicsSurface surface;
    surface.enterGraphicsMode();
    surface.setStrokeScale(c.scale);
    surface.movePen(50, 60);
    surface.drawStrokes(c.strokes);
    EXPECT_TRUE(onlyPixels(surface, horizontalRun(60, 50, 50 + c.distance), 15))
        << c.strokes << " at scale " << c.scale;
  }
}

TEST(GraphicsSurfaceStrokes, EveryDirectionBlankMovesAndSeparators) {
  struct Case {
    const char* strokes;
    PixelSet pixels;  // from the pen at (50, 60), scale 4
  };
  const Case cases[] = {
      {"U2", verticalRun(50, 58, 60)},
      {"D2", verticalRun(50, 60, 62)},
      {"L2", horizontalRun(60, 48, 50)},
      {"E2", {{50, 60}, {51, 59}, {52, 58}}},
      {"H2", {{50, 60}, {49, 59}, {48, 58}}},
      {"BR4R2", horizontalRun(60, 54, 56)},
      {"BBR4R2", horizontalRun(60, 54, 56)},
      {"B R4 , ;\tR2\n", horizontalRun(60, 54, 56)},
      {"R2;D2", unite({horizontalRun(60, 50, 52), verticalRun(52, 60, 62)})},
      {"B", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    GraphicsSurface surface;
    surface.enterGraphicsMode();
    surface.movePen(50, 60);
    surface.drawStrokes(c.strokes);
    EXPECT_TRUE(onlyPixels(surface, c.pixels, 15)) << '"' << c.strokes << '"';
  }
}

TEST(GraphicsSurfaceStrokes, StrokesAreClippedToTheViewport) {
  GraphicsSurface surface;
  surface.enterGraphicsMode();
  surface.setViewport(10, 7, 440, 467);
  surface.movePen(-5, 10);
  surface.drawStrokes("R10");  // screen columns 5 to 15, of which 10 to 15 are inside
  // Around the bottom-right corner: the pen passes (451, 457), (451, 477) and (421, 477)
  // on the screen, outside the viewport, and comes back in on the last stroke.
  surface.movePen(421, 450);
  surface.drawStrokes("R20D20L30U15");
  EXPECT_TRUE(onlyPixels(
      surface,
      unite({horizontalRun(17, 10, 15), horizontalRun(457, 431, 440), verticalRun(421, 462, 467)}),
      15));
}

TEST(GraphicsSurfaceStrokes, HugeCountsNeitherOverflowNorHang) {
  GraphicsSurface surface;
  surface.enterGraphicsMode();
  surface.setStrokeScale(255);
  surface.movePen(100, 100);
  std::string strokes;
  for (int i = 0; i < 200; ++i) strokes += "R99999999999999999999999";
  strokes += "BL99999999999999999999D5";
  surface.drawStrokes(strokes);
  for (auto p : litPixels(surface)) ASSERT_EQ(p.second, 100) << "only the first row is drawn";
  EXPECT_EQ(surface.pixel(639, 100), 15);
}

TEST(GraphicsSurfaceStrokes, UnknownCommandsAndScalesAreErrors) {
  GraphicsSurface surface;
  surface.enterGraphicsMode();
  for (const char* strokes : {"X", "u8", "R4M2", "5R", "N", "C4", "R4\r", "F2", "G2", "P1,2"}) {
    expectBadGraphics([&] { surface.drawStrokes(strokes); }, std::string("strokes ") + strokes);
  }
  expectBadGraphics([&] { surface.drawStrokes(std::string_view("R\0", 2)); }, "a NUL character");
  for (int scale : {0, 256, -1, 1000}) {
    expectBadGraphics([&] { surface.setStrokeScale(scale); }, "scale " + std::to_string(scale));
  }
  surface.setStrokeScale(1);
  surface.setStrokeScale(255);
  EXPECT_EQ(surface.strokeScale(), 255);
}

// --- text cells ------------------------------------------------------------------------

class TextCells : public ::testing::Test {
 protected:
  TextCells() {
    std::array<Font::Glyph, 256> glyphs{};
    glyphs['A'] = {0x00, 0x18, 0x3c, 0x66, 0x66, 0x7e, 0x66, 0x66,
                   0x66, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    glyphs['B'] = {0xff, 0xfe, 0xfc, 0xf8, 0xf0, 0xe0, 0xc0, 0x80,
                   0x01, 0x03, 0x07, 0x0f, 0x1f, 0x3f, 0x7f, 0xff};
    glyphs[0xdb] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    font = std::make_unique<Font>(glyphs);
    surface = std::make_unique<GraphicsSurface>(font.get());
    surface->enterGraphicsMode();
  }

  PixelSet glyphPixels(std::uint8_t character, long left, long top) const {
    PixelSet out;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        if (font->pixel(character, x, y)) out.insert({left + x, top + y});
      }
    }
    return out;
  }

  std::unique_ptr<Font> font;
  std::unique_ptr<GraphicsSurface> surface;
};

TEST_F(TextCells, CellCoversItsEightBySixteenPixels) {
  surface->paintCell(1, 58, 0xdb);
  surface->paintCell(25, 80, 0xdb);
  PixelSet expected;
  for (long y = 0; y <= 15; ++y) {
    for (long x = 456; x <= 463; ++x) expected.insert({x, y});
  }
  for (long y = 384; y <= 399; ++y) {
    for (long x = 632; x <= 639; ++x) expected.insert({x, y});
  }
  EXPECT_TRUE(onlyPixels(*surface, expected, 15));
}

TEST_F(TextCells, NewTextReplacesTheOldCompletely) {
  surface->setTextColour(14);
  surface->paintCell(1, 58, 'B');
  surface->setTextColour(7);
  surface->paintCell(1, 58, 'A');
  EXPECT_TRUE(onlyPixels(*surface, glyphPixels('A', 456, 0), 7));
}

TEST_F(TextCells, CellsIgnoreTheViewportButStayInTheGrid) {
  surface->setViewport(10, 7, 440, 467);
  surface->drawLine(-10, 0, 629, 0, 4);  // the line on screen row 7 under the cell below
  surface->setTextColour(2);
  surface->paintCell(1, 2, 'A');  // columns 8 to 15: partly left of the viewport
  auto expected = blankPicture();
  paint(*expected, horizontalRun(7, 16, 440), 4);
  paint(*expected, glyphPixels('A', 8, 0), 2);
  ASSERT_TRUE(surface->pixel(9, 7) == 2) << "the glyph reaches left of the viewport";
  EXPECT_TRUE(pictureIs(*surface, *expected));

  for (auto [row, column] : {std::pair{0, 1}, std::pair{26, 1}, std::pair{1, 0}, std::pair{1, 81},
                             std::pair{-1000000, 5}, std::pair{30, 90}}) {
    surface->paintCell(row, column, 0xdb);
  }
  EXPECT_TRUE(pictureIs(*surface, *expected)) << "cells outside the grid paint nothing";
}

TEST_F(TextCells, WithoutAFontCellsArePaintedBlank) {
  GraphicsSurface plain;
  plain.enterGraphicsMode();
  plain.drawLine(0, 3, 639, 3, 9);
  plain.paintCell(1, 2, 'A');
  EXPECT_TRUE(onlyPixels(plain, unite({horizontalRun(3, 0, 7), horizontalRun(3, 16, 639)}), 9));
}

TEST_F(TextCells, ScrollMovesTheTwentyFourPrintingRowsUp) {
  // A pattern that differs along both axes, set pixel by pixel with one-pixel lines.
  auto before = blankPicture();
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) (*before)[y * W + x] = static_cast<std::uint8_t>((x + 3 * y) % 16);
  }
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) surface->drawLine(x, y, x, y, (*before)[y * W + x]);
  }
  surface->scrollTextRows();
  auto expected = blankPicture();
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      std::uint8_t value = (*before)[y * W + x];
      if (y < 368) value = (*before)[(y + 16) * W + x];
      if (y >= 368 && y < 384) value = 0;
      (*expected)[y * W + x] = value;
    }
  }
  EXPECT_TRUE(pictureIs(*surface, *expected));
}

// --- the record of the text cells --------------------------------------------------------

using Content = GraphicsCell::Content;

TEST(GraphicsSurfaceCells, RecordsWhatEachCellShows) {
  std::array<Font::Glyph, 256> glyphs{};
  glyphs['A'].fill(0x80);  // the leftmost pixel column
  Font font(glyphs);
  GraphicsSurface surface(&font);
  surface.enterGraphicsMode();
  surface.setTextColour(30);
  surface.paintCell(1, 58, 'A');
  surface.paintCell(2, 58, 'A');
  surface.paintCell(3, 58, 'A');
  EXPECT_EQ(surface.cell(1, 58), (GraphicsCell{Content::text, 'A', 14}));
  EXPECT_EQ(surface.cell(1, 59), (GraphicsCell{Content::blank, ' ', 0}));

  // Black over an unlit pixel of the character leaves it; over a lit one, or any colour
  // anywhere, makes the cell a drawing. Below the text grid only drawing reaches.
  surface.drawLine(457, 16, 463, 16, 0);  // row 2, pixels 1 to 7 of the cell
  surface.drawLine(456, 32, 456, 32, 0);  // row 3, the lit pixel
  surface.drawLine(0, 470, 0, 470, 9);
  EXPECT_EQ(surface.cell(2, 58).content, Content::text);
  EXPECT_EQ(surface.cell(3, 58).content, Content::drawing);
  EXPECT_EQ(surface.cell(30, 1).content, Content::drawing);
  surface.drawLine(0, 0, 0, 0, 0);
  EXPECT_EQ(surface.cell(1, 1).content, Content::blank);

  // Scrolling moves rows 2 to 24 up and blanks row 24; row 25 stays.
  surface.paintCell(24, 1, 'A');
  surface.paintCell(25, 1, 'A');
  surface.scrollTextRows();
  EXPECT_EQ(surface.cell(1, 58), (GraphicsCell{Content::text, 'A', 14}));
  EXPECT_EQ(surface.cell(2, 58).content, Content::drawing);
  EXPECT_EQ(surface.cell(23, 1).content, Content::text);
  EXPECT_EQ(surface.cell(24, 1).content, Content::blank);
  EXPECT_EQ(surface.cell(25, 1).content, Content::text);

  // Clearing a viewport blanks the cells wholly inside it; a cell it cuts keeps what
  // the clearing left of it.
  surface.setViewport(0, 0, 459, 479);
  surface.clearViewport();
  EXPECT_EQ(surface.cell(1, 58).content, Content::drawing);  // its lit column was cleared
  EXPECT_EQ(surface.cell(2, 58).content, Content::drawing);
  EXPECT_EQ(surface.cell(1, 57).content, Content::blank);
  EXPECT_EQ(surface.cell(30, 1).content, Content::blank);
  EXPECT_EQ(surface.cell(25, 80).content, Content::blank);

  surface.leaveGraphicsMode();
  EXPECT_EQ(surface.cell(25, 1).content, Content::blank);
}

}  // namespace
}  // namespace qx

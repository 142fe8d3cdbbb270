// The map frame, its tick marks, the world window, and the network with its digit labels.

#include "mapview/MapView.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "BentRoads.h"
#include "TempDirectory.h"
#include "console/TextConsole.h"
#include "host/NullHost.h"
#include "network/NetworkLoader.h"

namespace qx {
namespace {

using PixelSet = std::set<std::pair<int, int>>;

class MapTest : public testing::Test {
 protected:
  MapTest() : display(std::make_unique<Display>()), console(*display, host) {}

  GraphicsSurface& surface() { return display->graphics; }

  // Every pixel that is not black, with the colours seen.
  PixelSet litPixels(std::set<int>* colours = nullptr) {
    PixelSet lit;
    for (int y = 0; y < GraphicsSurface::height; ++y) {
      for (int x = 0; x < GraphicsSurface::width; ++x) {
        if (surface().pixel(x, y) == 0) continue;
        lit.insert({x, y});
        if (colours != nullptr) colours->insert(surface().pixel(x, y));
      }
    }
    return lit;
  }

  // The lit pixels inside the rectangle (x1, y1)-(x2, y2).
  PixelSet litIn(int x1, int y1, int x2, int y2) {
    PixelSet lit;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        if (surface().pixel(x, y) != 0) lit.insert({x, y});
      }
    }
    return lit;
  }

  NullHost host;
  std::unique_ptr<Display> display;
  TextConsole console;
};

TEST_F(MapTest, FrameAndTickMarksAreExactlyTheseWhitePixels) {
  drawMapFrame(console, surface());
  PixelSet expected;
  for (int x = 8; x <= 442; ++x) expected.insert({x, 5}), expected.insert({x, 469});
  for (int y = 5; y <= 469; ++y) expected.insert({8, y}), expected.insert({442, y});
  for (int k = 0; k <= 10; ++k) {
    const int cx = 10 + 43 * k, ry = 7 + 46 * k;
    for (int y = 469; y <= 473; ++y) expected.insert({cx, y});
    for (int y = 1; y <= 5; ++y) expected.insert({cx, y});
    for (int x = 4; x <= 8; ++x) expected.insert({x, ry});
  }
  std::set<int> colours;
  const PixelSet lit = litPixels(&colours);
  EXPECT_EQ(colours, std::set<int>{15});
  for (const auto& p : expected)
    EXPECT_TRUE(lit.count(p)) << "missing " << p.first << "," << p.second;
  for (const auto& p : lit)
    EXPECT_TRUE(expected.count(p)) << "extra " << p.first << "," << p.second;
}

TEST_F(MapTest, FrameLeavesTheMapWindowInForce) {
  drawMapFrame(console, surface());
  EXPECT_TRUE(display->graphicsShowing());
  for (auto [x, y, px, py] : {std::tuple{1.f, 1.f, 10L, 467L},
                              {100.f, 100.f, 440L, 7L},
                              {50.f, 50.f, 223L, 239L},
                              {1.f, 100.f, 10L, 7L},
                              {100.f, 1.f, 440L, 467L}}) {
    const auto pixel = surface().mapPoint(x, y);
    EXPECT_EQ(pixel.x, px) << x << "," << y;
    EXPECT_EQ(pixel.y, py) << x << "," << y;
  }
  // Drawing beyond the map square is clipped to the plot rectangle.
  surface().drawLine(50, 50, 150, 50, 12);
  EXPECT_EQ(surface().pixel(440, 239), 12);
  EXPECT_EQ(surface().pixel(441, 239), 0);
  EXPECT_EQ(surface().pixel(442, 239), 15);  // the frame is untouched
}

TEST_F(MapTest, TwoDisplaysDrawTheSameFrame) {
  drawMapFrame(console, surface());
  const auto first = surface().picture();
  surface().drawCircle(50, 50, 3, 4);
  surface().leaveGraphicsMode();
  drawMapFrame(console, surface());
  EXPECT_TRUE(surface().picture() == first);
}

Network networkOf(std::vector<Node> nodes) {
  Network network;
  network.nodeCount = static_cast<float>(nodes.size());
  network.nodes = std::move(nodes);
  return network;
}

TEST_F(MapTest, DigitLabelSitsRightOfAndBelowItsNode) {
  drawMapFrame(console, surface());
  drawNetwork(surface(), networkOf({{1, 50, 50, 0, "12"}}));
  // Digit 1 in columns 226 to 229 and digit 2 in 233 to 236, rows 238 to 244.
  const char* one[] = {"...#", "..##", ".#.#", "#..#", "...#", "...#", "...#"};
  const char* two[] = {"####", "...#", "...#", "####", "#...", "#...", "####"};
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 4; ++col) {
      EXPECT_EQ(surface().pixel(226 + col, 238 + row), one[row][col] == '#' ? 15 : 0)
          << "digit 1 at " << 226 + col << "," << 238 + row;
      EXPECT_EQ(surface().pixel(233 + col, 238 + row), two[row][col] == '#' ? 15 : 0)
          << "digit 2 at " << 233 + col << "," << 238 + row;
    }
  }
  EXPECT_TRUE(litIn(230, 236, 232, 246).empty());
  EXPECT_TRUE(litIn(237, 236, 245, 246).empty());
  // Diameter 0: a circle of radius 1 pixel round the centre (223, 239) in colour 7.
  EXPECT_EQ(surface().pixel(224, 239), 7);
  EXPECT_EQ(surface().pixel(223, 238), 7);
  // What each pixel was drawn as, and the label's digits where they start.
  EXPECT_EQ(surface().layerAt(229, 244), PixelLayer::label);
  EXPECT_EQ(surface().layerAt(224, 239), PixelLayer::node);
  EXPECT_EQ(surface().layerAt(8, 5), PixelLayer::frame);
  EXPECT_EQ(surface().layerAt(100, 100), PixelLayer::none);
  ASSERT_EQ(surface().labels().size(), 1u);
  EXPECT_EQ(surface().labels()[0].x, 226);
  EXPECT_EQ(surface().labels()[0].y, 244);
  EXPECT_EQ(surface().labels()[0].digits, "12");
}

struct LabelCase {
  const char* name;
  const char* shown;  // the digits the label shows
};
void PrintTo(const LabelCase& label, std::ostream* out) {
  *out << '"' << label.name << '"';
}
class LabelDigits : public MapTest, public testing::WithParamInterface<LabelCase> {};

TEST_P(LabelDigits, ShowTheNamesDigitsWithoutLeadingZeros) {
  auto labelPixels = [&](const std::string& name) {
    display = std::make_unique<Display>();
    TextConsole fresh(*display, host);
    drawMapFrame(fresh, surface());
    drawNetwork(surface(), networkOf({{1, 30, 60, 0, name}}));
    return litIn(140, 160, 300, 220);
  };
  EXPECT_EQ(labelPixels(GetParam().name), labelPixels(GetParam().shown)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, LabelDigits,
    testing::Values(LabelCase{"N07", "7"}, LabelCase{"007", "7"}, LabelCase{"10", "10"},
                    LabelCase{"1 2", "12"}, LabelCase{"K1-2", "12"}, LabelCase{"0", "X"},
                    LabelCase{"00", "X"}, LabelCase{"", "X"}, LabelCase{"NO DIGITS", "X"},
                    LabelCase{"ABCDEFGHIJKL345", "X"}, LabelCase{"ABCDEFGHIJK9345", "9"},
                    LabelCase{"0205", "205"}, LabelCase{"2005", "2005"}));

TEST_F(MapTest, LabelsAtTheMapEdgeAreClipped) {
  drawMapFrame(console, surface());
  drawNetwork(surface(), networkOf({{1, 100, 50, 0, "8"}, {2, 50, 1, 0, "8"}}));
  // x = 100: the label starts at screen column 441, outside the viewport.
  EXPECT_TRUE(litIn(441, 200, 460, 260).empty() || litIn(443, 200, 460, 260).empty());
  EXPECT_TRUE(litIn(443, 0, 639, 479).empty());
  // y = 1: the label's bottom row would be screen row 469; rows 468 and 469 are cut
  // (row 469 is the frame's), so the lowest lit label row is 467.
  const PixelSet label = litIn(226, 460, 240, 468);
  ASSERT_FALSE(label.empty());
  int lowest = 0;
  for (const auto& p : label) lowest = std::max(lowest, p.second);
  EXPECT_EQ(lowest, 467);
}

TEST_F(MapTest, NodeCircleRadiiFollowTheWindowsVerticalScale) {
  drawMapFrame(console, surface());
  drawNetwork(surface(), networkOf({{1, 50, 50, 4, "A"}, {2, 20, 80, 1, "B"}}));
  // Diameter 4: radius 9 pixels; diameter 1: radius 2 pixels (round(0.5 x 4.6464648)).
  EXPECT_EQ(surface().pixel(223 + 9, 239), 7);
  EXPECT_EQ(surface().pixel(223 + 10, 239), 0);
  const auto centre = surface().mapPoint(20, 80);
  EXPECT_EQ(surface().pixel(static_cast<int>(centre.x), static_cast<int>(centre.y) - 2), 7);
  EXPECT_EQ(surface().pixel(static_cast<int>(centre.x), static_cast<int>(centre.y) - 3), 0);
}

TEST_F(MapTest, LinksOncePolygonsOpenAndMissingNodesSkipped) {
  drawMapFrame(console, surface());
  Network network = networkOf({{1, 20, 20, 0, "A"}, {2, 80, 20, 0, "B"}});
  network.links = {{1, 2, 10, 50, 12}, {1, 7, 10, 50, 12}, {2, 1, 10, 50, 12}, {7, 1, 10, 50, 12}};
  network.fileLinkCount = 2;
  network.linkCount = 4;
  network.polygonCount = 3;
  network.polygons[1] = {3, {{20, 80}, {50, 90}, {80, 80}}};
  network.polygons[2] = {1, {{50, 50}}};
  drawNetwork(surface(), network);
  const auto a = surface().mapPoint(20, 20), b = surface().mapPoint(80, 20);
  const int midX = static_cast<int>((a.x + b.x) / 2);
  EXPECT_EQ(surface().pixel(midX, static_cast<int>(a.y)), 7);
  // The outline runs in green through its three points and is not closed.
  const auto p1 = surface().mapPoint(20, 80), p3 = surface().mapPoint(80, 80);
  EXPECT_EQ(surface().pixel(static_cast<int>(p1.x), static_cast<int>(p1.y)), 2);
  EXPECT_EQ(surface().pixel(static_cast<int>((p1.x + p3.x) / 2), static_cast<int>(p1.y)), 0);
  // A one-point polygon draws nothing.
  EXPECT_EQ(surface().pixel(223, 239), 0);
}

TEST_F(MapTest, RoadShapesLieDimOnTheirBendsBeneathTheNetwork) {
  test::TempDirectory dir;
  dir.write("BENT.NET", test::bentNetwork);
  Network network;
  loadNetwork("BENT.NET", network, DataDirectory(dir.path()), nullptr);
  const std::vector<LinkShape> shapes{{1, 1, 2, test::bentRoads[0]}, {2, 2, 3, test::bentRoads[1]}};

  drawMapFrame(console, surface());
  drawNetwork(surface(), network);
  const GraphicsSurface::Picture plain = surface().picture();
  drawMapFrame(console, surface());
  drawRoadShapes(surface(), shapes);
  drawNetwork(surface(), network);

  const auto roads = test::bentRoadPixels([&](float x, float y) {
    const GraphicsSurface::Pixel p = surface().mapPoint(x, y);
    return std::pair{p.x, p.y};
  });
  long beneath = 0;
  for (int y = 0; y < GraphicsSurface::height; ++y) {
    for (int x = 0; x < GraphicsSurface::width; ++x) {
      const std::uint8_t before = plain[static_cast<std::size_t>(y * GraphicsSurface::width + x)];
      const bool road = roads.count({x, y}) != 0;
      if (before != 0) {
        EXPECT_EQ(surface().pixel(x, y), before)
            << "the network lies over the roads at " << x << "," << y;
        beneath += road;
      } else {
        ASSERT_EQ(surface().pixel(x, y), road ? roadShapeColour : 0) << x << "," << y;
        if (road) {
          EXPECT_EQ(surface().layerAt(x, y), PixelLayer::shape);
        }
      }
    }
  }
  // Link 1's last piece runs along link 2: all but its ends beneath it.
  EXPECT_GT(beneath, 100);
}

}  // namespace
}  // namespace qx

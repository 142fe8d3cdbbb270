// The roads as the map data drew them, beneath the viewer's map: dim on their bends and
// nowhere else, under the links, circles, labels and markers, at every zoom, on the screen's
// picture and on one of any size; on a crowded map only beneath the roads the mesh draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BentRoads.h"
#include "TestSupport.h"
#include "screen/Canvas.h"
#include "viewer/Viewer.h"
#include "viewer/ViewerCommand.h"
#include "viewer/ViewerLayout.h"

namespace qx {
namespace {

using namespace viewerLayout;
using test::TempDirectory;

ViewerRegion bentRegion(const TempDirectory& dir) {
  dir.write("BENT.NET", test::bentNetwork);
  dir.write("BENT.TRA", test::bentTraffic);
  dir.write("bent.geojson", test::bentShapesGeoJson());
  ViewerRegion region;
  std::ostringstream err;
  const std::string traFile = "BENT.TRA";
  EXPECT_TRUE(loadRegion("BENT.NET", &traFile, region, err, DataDirectory(dir.path())))
      << err.str();
  nameViewerRegion(region, "BENT.NET");
  region.shapes = readRoadShapesFor((dir.path() / "bent.geojson").string(), region.network);
  return region;
}

struct Shown {
  std::unique_ptr<Display> display = std::make_unique<Display>();
  std::unique_ptr<Viewer> viewer;
  Shown(const ViewerRegion& region, const Font& font, bool shapes) {
    display->graphics.setFont(&font);
    display->graphics.enterGraphicsMode();
    viewer = std::make_unique<Viewer>(*display, region.network, region.schedule, region.label,
                                      shapes ? &region.shapes : nullptr);
  }
  void keys(const std::string& text) {
    for (char c : text) viewer->handleKey(std::string(1, c), 0);
    viewer->draw();
  }
  const GraphicsSurface& picture() const { return display->graphics; }
};

// The roads' pixels on the screen for the window shown, as the map's world window maps them.
std::set<std::pair<long, long>> roadPixels(const std::array<float, 4>& window) {
  GraphicsSurface mapping;
  mapping.enterGraphicsMode();
  mapping.setViewport(mapLeft, mapTop, mapRight, mapBottom);
  mapping.setWorldWindow(window[0], window[1], window[2], window[3]);
  std::set<std::pair<long, long>> onMap;
  for (const auto& p : test::bentRoadPixels([&](float x, float y) {
         const GraphicsSurface::Pixel pixel = mapping.mapPoint(x, y);
         return std::pair{pixel.x, pixel.y};
       })) {
    if (p.first >= mapLeft && p.first <= mapRight && p.second >= mapTop && p.second <= mapBottom) {
      onMap.insert(p);
    }
  }
  return onMap;
}

TEST(ViewerShapes, TheRoadsLieDimOnTheirBendsBeneathEverythingAtEveryZoom) {
  TempDirectory dir;
  const ViewerRegion region = bentRegion(dir);
  ASSERT_EQ(region.shapes.size(), 2u);
  const Font font = Font::load(Font::defaultPath());
  Shown plain(region, font, false), shapes(region, font, true);
  long beneath = 0;
  // Time point 2: the truck on link 1; 11: standing at C, over link 2's road; zoomed in,
  // panned, out again; with names, zoomed in with the trails, then no labels.
  for (const std::string keys : {"2\r", "11\r", "i", "iid", "oooo", "l", "ti", "l"}) {
    SCOPED_TRACE("after " + keys);
    plain.keys(keys);
    shapes.keys(keys);
    ASSERT_EQ(plain.viewer->window(), shapes.viewer->window());
    const auto roads = roadPixels(shapes.viewer->window());
    long dim = 0;
    for (int y = 0; y < GraphicsSurface::height; ++y) {
      for (int x = 0; x < GraphicsSurface::width; ++x) {
        const std::uint8_t before = plain.picture().pixel(x, y);
        const bool road = roads.count({x, y}) != 0;
        if (before != 0 || !road) {
          ASSERT_EQ(shapes.picture().pixel(x, y), before) << x << "," << y;
          beneath += road;
        } else {
          ASSERT_EQ(shapes.picture().pixel(x, y), roadShapeColour) << x << "," << y;
          ++dim;
        }
      }
    }
    EXPECT_GT(dim, 50);
  }
  EXPECT_GT(beneath, 100);
  // The snapshot's description holds nothing of the roads.
  EXPECT_EQ(shapes.viewer->describeView(), plain.viewer->describeView());
}

TEST(ViewerShapes, TheRoadsAtAnySizeAreTheScreensScaled) {
  TempDirectory dir;
  const ViewerRegion region = bentRegion(dir);
  const Font font = Font::load(Font::defaultPath());
  Shown plain(region, font, false), shapes(region, font, true);
  for (const std::string keys : {"11\r", "i"}) {
    SCOPED_TRACE("after " + keys);
    plain.keys(keys);
    shapes.keys(keys);
    Canvas before(1280, 960), after(1280, 960);
    plain.viewer->drawScaled(before);
    shapes.viewer->drawScaled(after);
    // Twice the screen: a road's pixel (x, y) there is near (2x + 1, 2y + 1) here.
    const auto roads = roadPixels(shapes.viewer->window());
    auto nearRoad = [&](int x, int y) {
      for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
          if (roads.count({(x + dx - 1) / 2, (y + dy - 1) / 2}) != 0) return true;
        }
      }
      return false;
    };
    long dim = 0;
    for (int y = 0; y < after.height(); ++y) {
      for (int x = 0; x < after.width(); ++x) {
        if (after.pixel(x, y) == before.pixel(x, y)) continue;
        ASSERT_EQ(after.pixel(x, y), roadShapeColour) << x << "," << y;
        ASSERT_TRUE(nearRoad(x, y)) << x << "," << y;
        ++dim;
      }
    }
    // Where nothing else is drawn near a road's pixel, the road is there at this size too.
    long alone = 0;
    for (const auto& [x, y] : roads) {
      bool clear = true;
      for (int dy = -2; dy <= 2 && clear; ++dy) {
        for (int dx = -2; dx <= 2 && clear; ++dx) {
          clear = plain.picture().pixel(static_cast<int>(x) + dx, static_cast<int>(y) + dy) == 0;
        }
      }
      if (!clear) continue;
      ++alone;
      bool lit = false;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          lit = lit || after.pixel(static_cast<int>(2 * x + 1 + dx),
                                   static_cast<int>(2 * y + 1 + dy)) == roadShapeColour;
        }
      }
      EXPECT_TRUE(lit) << x << "," << y;
    }
    EXPECT_GT(alone, 50);
    EXPECT_GT(dim, 2 * alone);
  }
}

TEST(ViewerShapes, OnACrowdedMapOnlyTheRoadsTheMeshDrawsAndDeepInAllInTheWindow) {
  TempDirectory dir;
  const std::string command = std::string("'") + QXRUN_GENREGION +
                              "' --seed 11 --links 10000 --trucks 20 --name LARGE --out '" +
                              dir.path().string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  LoadedRegion region;
  std::ostringstream err;
  ASSERT_TRUE(loadRegion("LARGE.NET", nullptr, region, err, DataDirectory(dir.path())))
      << err.str();
  // Each link's road bends out to the side of its middle.
  std::vector<LinkShape> shapes;
  for (std::size_t i = 0; i < region.network.fileLinkCount; ++i) {
    const Link& link = region.network.links[i];
    const Node& a = *region.network.node(link.origin);
    const Node& b = *region.network.node(link.destination);
    shapes.push_back({i + 1,
                      link.origin,
                      link.destination,
                      {{a.x, a.y}, {(a.x + b.x) / 2 + 0.3f, (a.y + b.y) / 2 + 0.3f}, {b.x, b.y}}});
  }
  ASSERT_EQ(shapesMismatch(shapes, region.network), "");
  GraphicsSurface mapping;
  mapping.enterGraphicsMode();
  mapping.setViewport(mapLeft, mapTop, mapRight, mapBottom);
  const MapShapes map = mapShapesOf(&shapes);
  auto detailAt = [&](float x1, float y1, float x2, float y2) {
    mapping.setWorldWindow(x1, y1, x2, y2);
    return chooseViewerMap(mapping, region.network, NodeLabels::none, LabelPlacement{}, MapLevels{},
                           map);
  };

  const MapDetail whole = detailAt(1, 1, 100, 100);
  ASSERT_TRUE(whole.mesh);
  ASSERT_EQ(whole.shapesDrawn.size(), whole.linksDrawn.size());
  for (std::size_t k = 0; k < whole.shapesDrawn.size(); ++k) {
    EXPECT_EQ(shapes[whole.shapesDrawn[k]].link, whole.linksDrawn[k] + 1);
  }
  EXPECT_LT(whole.shapesDrawn.size(), shapes.size());

  // Deep in: every shape whose box reaches into the window, and no other.
  const MapDetail deep = detailAt(40, 40, 42, 42);
  ASSERT_FALSE(deep.mesh);
  std::vector<std::uint32_t> inWindow;
  const float pixel = 2.0f / 430;  // the box may reach a pixel beyond the window
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    float left = 1e30f, right = -1e30f, bottom = 1e30f, top = -1e30f;
    for (const auto& [x, y] : shapes[i].points) {
      left = std::min(left, x), right = std::max(right, x);
      bottom = std::min(bottom, y), top = std::max(top, y);
    }
    if (right >= 40 - pixel && left <= 42 + pixel && top >= 40 - pixel && bottom <= 42 + pixel) {
      inWindow.push_back(static_cast<std::uint32_t>(i));
    }
  }
  ASSERT_FALSE(inWindow.empty());
  EXPECT_EQ(deep.shapesDrawn, inWindow);
}

}  // namespace
}  // namespace qx

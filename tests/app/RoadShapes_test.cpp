// --shapes of view, render and report: the roads as the map data drew them, dim beneath the
// links of each picture and of the page, every position as it was; a shapes file that is not
// the network's fails before anything is written; and a real extract end to end.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "BatchSupport.h"
#include "BentRoads.h"
#include "mapview/MapView.h"
#include "screen/GraphicsSurface.h"

namespace qx::test {
namespace {

class RoadShapesTest : public BatchTest {
 protected:
  void SetUp() override {
    BatchTest::SetUp();
    dir.write("BENT.NET", bentNetwork);
    dir.write("BENT.TRA", bentTraffic);
    dir.write("bent.geojson", bentShapesGeoJson());
    dir.write("keys", "11{Enter}{snap s}q");
  }
};

// The roads' pixels on the whole map, (1, 1)-(100, 100), as the traffic display maps them.
std::set<std::pair<long, long>> wholeMapRoadPixels() {
  GraphicsSurface mapping;
  mapping.enterGraphicsMode();
  mapping.setViewport(PlotFrame::plotLeft, PlotFrame::plotTop, PlotFrame::plotRight,
                      PlotFrame::plotBottom);
  mapping.setWorldWindow(1, 1, 100, 100);
  return bentRoadPixels([&](float x, float y) {
    const GraphicsSurface::Pixel p = mapping.mapPoint(x, y);
    return std::pair{p.x, p.y};
  });
}

// Compares a picture drawn with the roads to one drawn without them: a pixel differs only
// where a road is, in its dim colour; with `exact`, every road pixel the picture without
// them left black is dim. Gives the count of dim pixels.
long dimRoadPixels(const PngPicture& with, const PngPicture& without, bool exact) {
  EXPECT_EQ(with.width, without.width);
  EXPECT_EQ(with.height, without.height);
  const auto roads = wholeMapRoadPixels();
  long dim = 0;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      const bool road = roads.count({x, y}) != 0;
      if (with.at(x, y) != without.at(x, y) || (exact && road && without.at(x, y) == 0)) {
        EXPECT_TRUE(road) << x << "," << y;
        EXPECT_EQ(with.at(x, y), roadShapeColour) << x << "," << y;
        if (!road || with.at(x, y) != roadShapeColour) return -1;
        ++dim;
      }
    }
  }
  return dim;
}

TEST_F(RoadShapesTest, EachPictureAndThePageDrawTheRoadsDimBeneathTheLinks) {
  if (screenFont() == nullptr) GTEST_SKIP() << "the screen font is not installed";
  // render: time point 2 shows the first marker, nothing erased yet; by time point 100 the
  // erased markers have taken pixels of both.
  ASSERT_EQ(qxrun("render BENT.NET BENT.TRA --out plain").status, 0);
  const CommandResult rendered =
      qxrun("render BENT.NET BENT.TRA --out shapes --shapes bent.geojson");
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  EXPECT_EQ(rendered.err, "");
  EXPECT_GT(dimRoadPixels(readPng(dir.path() / "shapes/tp002.png"),
                          readPng(dir.path() / "plain/tp002.png"), true),
            300);
  EXPECT_GT(dimRoadPixels(readPng(dir.path() / "shapes/tp100.png"),
                          readPng(dir.path() / "plain/tp100.png"), false),
            300);

  // view: the snapshot's picture as render's; its description as without the roads.
  fs::create_directories(dir.path() / "viewed" / "plain");
  fs::create_directories(dir.path() / "viewed" / "shapes");
  ASSERT_EQ(qxrun("view BENT.NET BENT.TRA --keys keys --snap-dir viewed/plain").status, 0);
  const CommandResult viewed =
      qxrun("view BENT.NET BENT.TRA --keys keys --snap-dir viewed/shapes --shapes bent.geojson");
  ASSERT_EQ(viewed.status, 0) << viewed.err;
  EXPECT_GT(dimRoadPixels(readPng(dir.path() / "viewed/shapes/s.png"),
                          readPng(dir.path() / "viewed/plain/s.png"), true),
            300);
  EXPECT_EQ(readFile(dir.path() / "viewed/shapes/s.json"),
            readFile(dir.path() / "viewed/plain/s.json"));
  EXPECT_EQ(readFile(dir.path() / "viewed/shapes/s.txt"),
            readFile(dir.path() / "viewed/plain/s.txt"));

  // report: the page's data holds the roads after the outlines, and nothing else changes.
  ASSERT_EQ(qxrun("report BENT.NET BENT.TRA --out plain.html").status, 0);
  const CommandResult reported =
      qxrun("report BENT.NET BENT.TRA --out shapes.html --shapes bent.geojson");
  ASSERT_EQ(reported.status, 0) << reported.err;
  const std::string roads = ",\"shapes\":[[20,20,20,45,60,45,60,20],[60,20,80,20,80,70,60,70]]";
  std::string page = readFile(dir.path() / "shapes.html");
  const std::size_t at = page.find(roads);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(page.substr(at - 13, 13), "\"outlines\":[]");
  page.erase(at, roads.size());
  EXPECT_EQ(page, readFile(dir.path() / "plain.html"));
}

// A shapes file that is not the network's roads: the failure line naming it, status 1, and
// nothing written; the page that was there stays.
TEST_F(RoadShapesTest, AShapesFileThatIsNotTheNetworksFailsBeforeAnythingIsWritten) {
  std::string moved = bentShapesGeoJson();
  for (std::size_t at = moved.find("[20.0"); at != std::string::npos;
       at = moved.find("[20.0", at + 1)) {
    moved.replace(at, 5, "[22.0");
  }
  std::string swapped = bentShapesGeoJson();
  swapped.replace(swapped.find("\"origin\":1,\"destination\":2"), 26,
                  "\"origin\":2,\"destination\":1");
  dir.write("moved.geojson", moved);
  dir.write("swapped.geojson", swapped);
  dir.write("other.geojson",
            "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"geometry\":"
            "{\"type\":\"LineString\",\"coordinates\":[[1,1],[2,2]]},\"properties\":{\"link\":3,"
            "\"origin\":3,\"destination\":1}}]}");
  dir.write("points.geojson",
            "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"geometry\":"
            "{\"type\":\"Point\",\"coordinates\":[1,1]},\"properties\":{\"name\":\"A\"}}]}");
  dir.write("text.geojson", "roads\n");
  fs::create_directory(dir.path() / "folder.geojson");
  fs::resize_file(dir.write("huge.geojson", "{"), mostShapesFileBytes + 1);
  dir.write("old.html", "the old page");
  fs::create_directory(dir.path() / "snaps");

  const struct {
    const char* file;
    std::string error;
  } cases[] = {
      {"none.geojson", "none.geojson: no such file"},
      {"folder.geojson", "folder.geojson: is a directory"},
      {"text.geojson", "text.geojson: not valid JSON: parse error at line 1, column 1: "},
      {"huge.geojson", "huge.geojson: is larger than the 256 MiB a shapes file may be"},
      {"points.geojson",
       "points.geojson: holds no road shapes (LineStrings with a link number, as import "
       "--shapes writes them)"},
      {"other.geojson",
       "other.geojson: the shape of link 3, which the network does not have: not the roads of "
       "this network"},
      {"swapped.geojson",
       "swapped.geojson: the shape of link 1 joins other nodes than the link does: not the "
       "roads of this network"},
      {"moved.geojson",
       "moved.geojson: the shape of link 1 does not begin and end at the link's nodes: not the "
       "roads of this network"},
  };
  const std::set<std::string> before = filesIn(dir.path());
  for (const auto& c : cases) {
    for (const std::string command :
         {"view BENT.NET BENT.TRA --keys keys --snap-dir snaps",
          "render BENT.NET BENT.TRA --out frames", "report BENT.NET BENT.TRA --out old.html"}) {
      SCOPED_TRACE(command + " --shapes " + c.file);
      const CommandResult result = qxrun(command + " --shapes " + c.file);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err.substr(0, 7 + c.error.size()), "qxrun: " + c.error) << result.err;
      EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
      EXPECT_EQ(filesIn(dir.path()), before);
      EXPECT_EQ(readFile(dir.path() / "old.html"), "the old page");
    }
  }
}

TEST_F(RoadShapesTest, NoOutputMayReplaceTheShapesAndTheProgramTakesNone) {
  const std::string shapes = readFile(dir.path() / "bent.geojson");
  for (const char* arguments :
       {"report BENT.NET BENT.TRA --out bent.geojson --shapes bent.geojson",
        "render BENT.NET BENT.TRA --out . --gif ./bent.geojson --shapes bent.geojson",
        "view BENT.NET BENT.TRA --keys keys --log bent.geojson --shapes bent.geojson",
        "--keys keys --shapes bent.geojson"}) {
    const CommandResult result = qxrun(arguments);
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_EQ(result.err.substr(0, 7), "qxrun: ") << arguments;
    EXPECT_EQ(readFile(dir.path() / "bent.geojson"), shapes) << arguments;
  }
  EXPECT_EQ(
      qxrun("--keys keys --shapes bent.geojson").err,
      "qxrun: --shapes goes with the viewer's two files: the program draws the links only (see "
      "qxrun --help)\n");
}

// A real extract: collection points and their roads imported, planned, then drawn over the
// roads as they are by the viewer, render and the page.
TEST_F(RoadShapesTest, ARealExtractIsDrawnOverItsRoads) {
  if (screenFont() == nullptr) GTEST_SKIP() << "the screen font is not installed";
  const fs::path osm = sourceDirectory() / "tests/fixtures/osm";
  const CommandResult imported =
      qxrun("import '" + (osm / "krems.osm.gz").string() + "' --points '" +
            (osm / "krems-points.csv").string() +
            "' --factory 'krems an der donau' --out KREMS.NET --shapes krems.geojson");
  ASSERT_EQ(imported.status, 0) << imported.err;
  dir.write("leaf.csv", "node,amount\n1,200\n2,150\n3,100\n4,250\n5,120\n");
  ASSERT_EQ(qxrun("plan KREMS.NET leaf.csv --capacity 400 --out KREMS.TRA").status, 0);
  const CommandResult rendered =
      qxrun("render KREMS.NET KREMS.TRA --out frames --shapes krems.geojson");
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  fs::create_directory(dir.path() / "snaps");
  const CommandResult viewed =
      qxrun("view KREMS.NET KREMS.TRA --keys keys --snap-dir snaps --shapes krems.geojson");
  ASSERT_EQ(viewed.status, 0) << viewed.err;
  for (const char* picture : {"frames/tp050.png", "snaps/s.png"}) {
    const PngPicture shown = readPng(dir.path() / picture);
    long dim = 0;
    for (int y = PlotFrame::plotTop; y <= PlotFrame::plotBottom; ++y) {
      for (int x = PlotFrame::plotLeft; x <= PlotFrame::plotRight; ++x) {
        dim += shown.at(x, y) == roadShapeColour;
      }
    }
    EXPECT_GT(dim, 1000) << picture;
  }
  const CommandResult reported =
      qxrun("report KREMS.NET KREMS.TRA --out krems.html --shapes krems.geojson");
  ASSERT_EQ(reported.status, 0) << reported.err;
  const std::string page = readFile(dir.path() / "krems.html");
  const std::size_t at = page.find(",\"shapes\":[[");
  ASSERT_NE(at, std::string::npos);
  const std::size_t links = std::stoul(imported.out.substr(imported.out.find(" nodes, ") + 8));
  EXPECT_EQ(std::count(page.begin() + static_cast<long>(at),
                       page.begin() + static_cast<long>(page.find(",\"plans\":", at)), '['),
            static_cast<long>(links) + 1);
}

}  // namespace
}  // namespace qx::test

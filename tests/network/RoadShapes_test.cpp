// The roads' shapes beside a network file: written, read back, and matched to the network.

#include "network/RoadShapes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "TempDirectory.h"
#include "base/Failure.h"

namespace qx {
namespace {

TEST(RoadShapes, WhatIsWrittenReadsBackAndMatchesItsNetwork) {
  const std::vector<LinkShape> shapes{
      {1, 1, 2, {{10, 10}, {12.5f, 11}, {20, 10}}},
      {3, 2, 3, {{20, 10}, {20, 30.25f}}},
  };
  test::TempDirectory dir;
  dir.write("shapes.geojson", roadShapesGeoJson(shapes));
  const std::vector<LinkShape> back = readRoadShapes((dir.path() / "shapes.geojson").string());
  ASSERT_EQ(back.size(), 2u);
  for (std::size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].link, shapes[i].link);
    EXPECT_EQ(back[i].origin, shapes[i].origin);
    EXPECT_EQ(back[i].destination, shapes[i].destination);
    EXPECT_EQ(back[i].points, shapes[i].points);
  }

  Network network;
  network.nodes = {{1, 10, 10, 1, "A"}, {2, 20, 10, 1, "B"}, {3, 20.5f, 31, 1, "C"}};
  network.links = {{1, 2, 5}, {2, 1, 5}, {2, 3, 5}};
  network.fileLinkCount = 3;
  EXPECT_EQ(shapesMismatch(back, network), "") << "ends within a map unit of the nodes";
  network.links[2] = {3, 2, 5};
  EXPECT_EQ(shapesMismatch(back, network),
            "the shape of link 3 joins other nodes than the link does");
  network.fileLinkCount = 2;
  EXPECT_EQ(shapesMismatch(back, network), "the shape of link 3, which the network does not have");
}

TEST(RoadShapes, AShapeMustBeginAndEndAtItsLinksNodes) {
  Network network;
  network.nodes = {{1, 10, 10, 1, "A"}, {2, 20, 10, 1, "B"}};
  network.links = {{1, 2, 5}, {2, 1, 5}};
  network.fileLinkCount = 1;
  const struct {
    std::vector<std::pair<float, float>> points;
    const char* mismatch;
  } cases[] = {
      {{{10, 10}, {15, 40}, {20, 10}}, ""},
      {{{10.6f, 10.6f}, {20, 10}}, ""},
      {{{20, 10}, {10, 10}}, "the shape of link 1 does not begin and end at the link's nodes"},
      {{{10, 10}, {20, 11.5f}}, "the shape of link 1 does not begin and end at the link's nodes"},
      {{{10, 10}}, "the shape of link 1 has fewer than two points"},
      {{}, "the shape of link 1 has fewer than two points"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shapesMismatch({{1, 1, 2, c.points}}, network), c.mismatch) << c.points.size();
  }
}

TEST(RoadShapes, OtherFeaturesAreNoShapesAndABadLinkNumberFails) {
  test::TempDirectory dir;
  const std::string line = "\"geometry\":{\"type\":\"LineString\",\"coordinates\":[[1,2],[3,4]]}";
  dir.write("mixed.geojson",
            "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{"
            "\"name\":\"a road\"}," +
                line +
                "},{\"type\":\"Feature\",\"properties\":{\"link\":\"2\",\"origin\":1,"
                "\"destination\":\"x\"}," +
                line + "}]}");
  const std::vector<LinkShape> shapes = readRoadShapes((dir.path() / "mixed.geojson").string());
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].link, 2u);
  EXPECT_EQ(shapes[0].destination, 0);  // a text that is no number names no node
  for (const char* link : {"0", "1.5", "-3", "1e300"}) {
    dir.write("bad.geojson",
              std::string("{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\","
                          "\"properties\":{\"link\":") +
                  link + "}," + line + "}]}");
    EXPECT_THROW(readRoadShapes((dir.path() / "bad.geojson").string()), Failure) << link;
  }
  EXPECT_THROW(readRoadShapes((dir.path() / "none.geojson").string()), Failure);
}

TEST(RoadShapes, AFileTooLargeIsRefusedBeforeItIsRead) {
  test::TempDirectory dir;
  const std::string file = dir.write("huge.geojson", "{").string();
  // Sparse: the size is there without the bytes.
  std::filesystem::resize_file(file, mostShapesFileBytes + 1);
  try {
    readRoadShapes(file);
    FAIL() << "read";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), "is larger than the 256 MiB a shapes file may be");
    EXPECT_EQ(failure.file(), file);
  }
}

}  // namespace
}  // namespace qx

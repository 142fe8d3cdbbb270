// The network command: the network as one JSON object or as GeoJSON, its numbers in their
// shortest forms.

#include "BatchSupport.h"
#include "batch/Batch.h"

namespace qx::test {
namespace {

TEST_F(BatchTest, NetworkCommandWritesTheNetworkAsOneJsonObject) {
  const CommandResult result = qxrun("network TINY.NET");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Shortest forms that read back as the same single-precision value: 12.45 and 0.1 as
  // written, 0.1 / 40 * 60 as the single-precision value it is.
  EXPECT_EQ(result.out,
            "{\"nodeCount\":3,\"linkCount\":4,\"polygonCount\":2,"
            "\"speedClasses\":[60,50,40,30,20],"
            "\"nodes\":[{\"fileNumber\":7,\"x\":10,\"y\":20,\"diameter\":2.5,\"name\":\"ONE\"},"
            "{\"fileNumber\":2,\"x\":30.5,\"y\":20,\"diameter\":1,\"name\":\"TW\\\"O\\\\2\"},"
            "{\"fileNumber\":3,\"x\":0.1,\"y\":99.9,\"diameter\":1,\"name\":\"\xC3\xA4\"}],"
            // Each link also carries its number, its speed class and, for a return link, the
            // link it returns.
            "\"links\":[{\"origin\":1,\"destination\":2,\"distanceKm\":12.45,\"speedKmh\":60,"
            "\"durationMin\":12.45,\"number\":1,\"speedClass\":1},"
            "{\"origin\":2,\"destination\":3,\"distanceKm\":0.1,\"speedKmh\":40,"
            "\"durationMin\":0.14999999,\"number\":2,\"speedClass\":3},"
            "{\"origin\":2,\"destination\":1,\"distanceKm\":12.45,\"speedKmh\":60,"
            "\"durationMin\":12.45,\"number\":3,\"speedClass\":1,\"returnOf\":1},"
            "{\"origin\":3,\"destination\":2,\"distanceKm\":0.1,\"speedKmh\":40,"
            "\"durationMin\":0.14999999,\"number\":4,\"speedClass\":3,\"returnOf\":2}],"
            "\"polygons\":[{\"number\":1,\"pointCount\":2,\"points\":[[1,2],[3.25,4]]},"
            "{\"number\":2,\"pointCount\":1,\"points\":[[5,5]]}]}\n");
}

TEST(ShortestForm, ReadsBackAsTheSameSinglePrecisionValue) {
  struct Case {
    float value;
    const char* text;
  };
  for (const Case& c :
       {Case{0.1f, "0.1"}, Case{12.45f, "12.45"}, Case{7.3f, "7.3"}, Case{100, "100"},
        Case{-0.5f, "-0.5"}, Case{0, "0"}, Case{16777216, "16777216"}, Case{1e30f, "1e+30"},
        Case{0.1f / 40 * 60, "0.14999999"}}) {
    EXPECT_EQ(shortestForm(c.value), c.text);
    EXPECT_EQ(std::stof(shortestForm(c.value)), c.value);
  }
}

TEST_F(BatchTest, NetworkCommandOnAnEmptyNetwork) {
  dir.write("EMPTY.NET", "0,0,0\n1,2,3,4,5\n");
  const CommandResult result = qxrun("network EMPTY.NET");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "{\"nodeCount\":0,\"linkCount\":0,\"polygonCount\":0,\"speedClasses\":[1,2,3,4,5],"
            "\"nodes\":[],\"links\":[],\"polygons\":[]}\n");
}

TEST_F(BatchTest, NetworkAsGeoJsonInMapUnits) {
  const CommandResult result = qxrun("network TINY.NET --format geojson");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  // Nodes as points, the file's links as lines (the return links are the same roads), the
  // outlines as lines: neither ends where it begins.
  EXPECT_EQ(result.out,
            "{\"type\":\"FeatureCollection\",\"features\":["
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[10,20]},"
            "\"properties\":{\"kind\":\"node\",\"number\":1,\"fileNumber\":7,\"name\":\"ONE\","
            "\"diameter\":2.5}},"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[30.5,20]},"
            "\"properties\":{\"kind\":\"node\",\"number\":2,\"fileNumber\":2,"
            "\"name\":\"TW\\\"O\\\\2\",\"diameter\":1}},"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Point\",\"coordinates\":[0.1,99.9]},"
            "\"properties\":{\"kind\":\"node\",\"number\":3,\"fileNumber\":3,\"name\":\"\xC3\xA4\","
            "\"diameter\":1}},"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\","
            "\"coordinates\":[[10,20],[30.5,20]]},\"properties\":{\"kind\":\"link\",\"number\":1,"
            "\"origin\":1,\"destination\":2,\"distanceKm\":12.45,\"speedClass\":1,"
            "\"speedKmh\":60,\"durationMin\":12.45}},"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\","
            "\"coordinates\":[[30.5,20],[0.1,99.9]]},\"properties\":{\"kind\":\"link\","
            "\"number\":2,\"origin\":2,\"destination\":3,\"distanceKm\":0.1,\"speedClass\":3,"
            "\"speedKmh\":40,\"durationMin\":0.14999999}},"
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"LineString\","
            "\"coordinates\":[[1,2],[3.25,4]]},\"properties\":{\"kind\":\"outline\",\"number\":1,"
            "\"pointCount\":2}},"
            "{\"type\":\"Feature\",\"geometry\":null,\"properties\":{\"kind\":\"outline\","
            "\"number\":2,\"pointCount\":1}}]}\n");

  // An outline that ends where it begins is a polygon.
  dir.write("RING.NET", "0,0,1\n60,50,40,30,20\n1,8,1,1,5,1,5,5,1,1\n");
  EXPECT_EQ(qxrun("network RING.NET --format=geojson").out,
            "{\"type\":\"FeatureCollection\",\"features\":["
            "{\"type\":\"Feature\",\"geometry\":{\"type\":\"Polygon\","
            "\"coordinates\":[[[1,1],[5,1],[5,5],[1,1]]]},\"properties\":{\"kind\":\"outline\","
            "\"number\":1,\"pointCount\":4}}]}\n");
}

}  // namespace
}  // namespace qx::test

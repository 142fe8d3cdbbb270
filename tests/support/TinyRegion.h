#pragma once

namespace qx::test {

// Three nodes (one named in code page 437, one with a quote and a backslash), two links
// and two polygons; the second polygon's V = 3 holds one point.
inline constexpr const char* tinyNetwork =
    "3,2,2\n60,50,40,30,20\n"
    "7,10,20,2.5,ONE\n2,30.5,20,1,TW\"O\\2\n3,0.1,99.9,1,\x84\n"
    "1,1,2,12.45,1\n2,2,3,0.1,3\n"
    "1,4,1,2,3.25,4\n2,3,5,5,6,6,7\n";

// Truck 1 drives the 12.45 km link (four time points); truck 2 waits twice at node 7,
// which does not exist.
inline constexpr const char* tinyTraffic =
    "7.30,2,T\n1,1,2,5\n88,0,0,0\n2,1,7,3\n2,7,7,4\n88,0,0,0\n99,0,0,0\n";

}  // namespace qx::test

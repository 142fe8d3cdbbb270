#pragma once

namespace qx::test {

// A small region whose ways are worked out by hand. Nodes 1 to 10, node 10 the factory:
// 9 km from the factory to node 1 (three time points), 6 km from 1 to 2 (two), 12 km from 2
// to the factory (four), 3 km from 3 to the factory (one), 294 km from the factory to node 4
// (98). Every link has its return link, so the factory reaches node 2 directly in four time
// points and node 3 in one. No link joins 1 and 3; nodes 5 to 9 are a road of their own.
inline constexpr const char* checkRoadsNetwork =
    "10,9,0\r\n60,50,40,30,20\r\n"
    "1,10,10,1,N1\r\n2,20,10,1,N2\r\n3,30,10,1,N3\r\n4,40,10,1,N4\r\n5,50,10,1,N5\r\n"
    "6,60,10,1,N6\r\n7,70,10,1,N7\r\n8,80,10,1,N8\r\n9,90,10,1,N9\r\n10,100,10,1,FACTORY\r\n"
    "1,10,1,9,1\r\n2,1,2,6,1\r\n3,2,10,12,1\r\n4,3,10,3,1\r\n5,10,4,294,1\r\n"
    "6,5,6,9,1\r\n7,6,7,9,1\r\n8,7,8,9,1\r\n9,8,9,9,1\r\n";

}  // namespace qx::test

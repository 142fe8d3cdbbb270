#pragma once

#include <array>
#include <string>
#include <vector>

#include "network/EarthPlacement.h"
#include "network/Network.h"

namespace qx {

// A region made from OpenStreetMap data (.osm, .osm.pbf, read by libosmium).
//
// Roads: ways tagged highway=motorway, trunk, primary, secondary, tertiary (each with its
// _link), unclassified, residential, living_street, service, road or track, unless tagged
// access=no, vehicle=no or motor_vehicle=no; footways, paths, steps, cycleways, construction
// and every other highway are left out. Nodes are the points where roads meet and where they
// end; a link's kilometres are the geodesic length of the road between two nodes. Speed
// classes: 1 motorway and trunk, 2 primary, 3 secondary, 4 tertiary, 5 the rest.
//
// A one-way road becomes a link like any other: every link of a network is driven both
// ways, so the trucks may drive it against its direction; the summary says how many.
// Carriageways mapped one per direction join the same two nodes and become one link.
//
// Place nodes (city, town, village, hamlet, suburb, quarter, neighbourhood, locality,
// isolated_dwelling, farm) name their nearest node within 2 km, which then stays when short
// roads are merged; other nodes take the name of the nearest place within 2 km, or "NODE k".
//
// When the roads make more than 99 nodes or 150 links once short roads are merged, the
// least important kind of road is left out (track first, then service, living_street,
// residential, unclassified, tertiary, ...) until they fit, and only the roads the factory
// can reach are kept. The map: the nodes' extent scaled to 90 map units on its longer side,
// centred in the square 1 to 100; `placement` is set to where that map lies on the Earth.
struct OsmImport {
  std::string factory;  // NAME, OSM node id, or LON,LAT; empty: chosen
  std::array<float, 5> speedsKmh{60, 50, 40, 30, 20};
};
Network importOsm(const std::string& file, const OsmImport& options,
                  std::vector<std::string>& warnings, EarthPlacement& placement);

}  // namespace qx

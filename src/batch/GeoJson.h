#pragma once

#include <ostream>

#include "network/EarthPlacement.h"
#include "network/Network.h"
#include "traffic/TruckSchedule.h"

namespace qx {

// GeoJSON FeatureCollections in map units (x to the right, y upwards), for map programs, or
// with a placement in longitude and latitude (WGS 84). Every feature has a "kind" property.

// Nodes as Point features (number, fileNumber, name, diameter); the file's links as
// LineString features from origin to destination (number, origin, destination, distanceKm,
// speedClass, speedKmh, durationMin; no geometry when an end is no node); outlines as a
// Polygon when their last point is their first, else as a LineString (number, pointCount).
void writeNetworkGeoJson(std::ostream& out, const Network& network,
                         const EarthPlacement* placement = nullptr);

// One Point feature for each truck at each time point where the playback draws its marker:
// timePoint, clock (HH.MM), time (the clock as an ISO 8601 date and time on 2000-01-01, for
// temporal map tools), truck, load, progressPercent, currentNode, nextNode. `trucks` lists
// the truck numbers in order.
void writeScheduleGeoJson(std::ostream& out, const TruckSchedule& schedule, const Network& network,
                          const std::vector<long long>& trucks,
                          const EarthPlacement* placement = nullptr);

}  // namespace qx

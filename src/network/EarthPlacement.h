#pragma once

#include <optional>
#include <string>
#include <utility>

namespace qx {

// Where a region's map lies on the Earth (WGS 84): the map point 0,0 at `originLon`,
// `originLat` (degrees), x to the east and y to the north, one map unit `kmPerUnit`
// kilometres. The map is a plane touching the ellipsoid at the origin: east and north
// kilometres become degrees through the ellipsoid's radii of curvature there, so both
// directions are linear and each undoes the other exactly as far as double precision goes.
// Fit for regions of a few hundred kilometres, which is what a map of 100 units holds.
struct EarthPlacement {
  double originLon = 0;
  double originLat = 0;
  double kmPerUnit = 1;

  // Longitude and latitude (degrees) of the map point x,y.
  std::pair<double, double> toLonLat(double x, double y) const;
  // The map point of a longitude and latitude (degrees).
  std::pair<double, double> toMapUnits(double lon, double lat) const;
};

// Kilometres from one longitude and latitude to another (degrees), on the WGS 84 ellipsoid
// in the plane that touches it at their middle: exact enough for the short pieces of a
// road, which is what it measures.
double groundKm(double lon1, double lat1, double lon2, double lat2);

// Reads "LON,LAT" (degrees, longitude -180 to 180, latitude -89 to 89). nullopt when the
// text is not that.
std::optional<std::pair<double, double>> parseLonLat(const std::string& text);

// A number in the shortest form that reads back as the same double.
std::string doubleText(double value);

}  // namespace qx

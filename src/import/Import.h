#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>

#include "network/EarthPlacement.h"

namespace qx {

// A network file made from GeoJSON or OpenStreetMap data, written whole or not at all.
struct ImportOptions {
  std::string inFile, outFile;
  float kmPerUnit = 1;   // GeoJSON: kilometres per map unit (with `placement`, its scale)
  float speedClass = 3;  // GeoJSON: the class of a road that names none
  std::array<float, 5> speedsKmh{60, 50, 40, 30, 20};
  bool speedsGiven = false;
  std::string factory;                      // NAME, OSM-ID or X,Y; empty: chosen
  std::optional<EarthPlacement> placement;  // GeoJSON in longitude and latitude
};
// `out` gets a summary of what was written, `err` warnings and the failure line.
int runImportCommand(const ImportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace qx

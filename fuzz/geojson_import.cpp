// The import on any bytes as a GeoJSON file: the JSON reader, the conversion of this
// program's export and of drawn roads, and the network file writer. The first byte chooses
// whether the positions are degrees (a placement on the Earth) or map units.

#include <cstddef>
#include <cstdint>
#include <sstream>

#include "FuzzSupport.h"
#include "import/Import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  qx::ImportOptions options;
  options.inFile =
      qx::fuzz::writeScratchFile("region.geojson", qx::fuzz::asText(data + 1, size - 1));
  options.outFile = qx::fuzz::scratchDirectory() + "/REGION.NET";
  if ((data[0] & 1) != 0) options.placement = qx::EarthPlacement{35, -0.5, 0.8};
  if ((data[0] & 2) != 0) options.factory = "TEA FACTORY 10";
  std::ostringstream out, err;
  qx::runImportCommand(options, out, err);
  return 0;
}

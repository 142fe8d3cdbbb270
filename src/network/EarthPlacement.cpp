#include "network/EarthPlacement.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace qx {
namespace {

constexpr double semiMajorAxisM = 6378137.0;
constexpr double flattening = 1 / 298.257223563;
constexpr double eccentricitySquared = flattening * (2 - flattening);
constexpr double radiansPerDegree = std::numbers::pi / 180;

// Metres per radian of latitude (meridian radius) and of longitude (the parallel's
// radius) at latitude `lat` (degrees).
std::pair<double, double> metresPerRadian(double lat) {
  const double s = std::sin(lat * radiansPerDegree);
  const double w = 1 - eccentricitySquared * s * s;
  const double meridian = semiMajorAxisM * (1 - eccentricitySquared) / (w * std::sqrt(w));
  const double normal = semiMajorAxisM / std::sqrt(w);
  return {meridian, normal * std::cos(lat * radiansPerDegree)};
}

}  // namespace

std::pair<double, double> EarthPlacement::toLonLat(double x, double y) const {
  const auto [north, east] = metresPerRadian(originLat);
  const double metresPerUnit = kmPerUnit * 1000;
  return {originLon + x * metresPerUnit / east / radiansPerDegree,
          originLat + y * metresPerUnit / north / radiansPerDegree};
}

std::pair<double, double> EarthPlacement::toMapUnits(double lon, double lat) const {
  const auto [north, east] = metresPerRadian(originLat);
  const double metresPerUnit = kmPerUnit * 1000;
  return {(lon - originLon) * radiansPerDegree * east / metresPerUnit,
          (lat - originLat) * radiansPerDegree * north / metresPerUnit};
}

double groundKm(double lon1, double lat1, double lon2, double lat2) {
  const auto [north, east] = metresPerRadian((lat1 + lat2) / 2);
  const double dx = (lon2 - lon1) * radiansPerDegree * east;
  const double dy = (lat2 - lat1) * radiansPerDegree * north;
  return std::sqrt(dx * dx + dy * dy) / 1000;
}

std::optional<std::pair<double, double>> parseLonLat(const std::string& text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  double lon = 0, lat = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto first = std::from_chars(begin, begin + comma, lon);
  auto second = std::from_chars(begin + comma + 1, end, lat);
  if (first.ec != std::errc() || first.ptr != begin + comma || second.ec != std::errc() ||
      second.ptr != end || !(lon >= -180 && lon <= 180) || !(lat >= -89 && lat <= 89)) {
    return std::nullopt;
  }
  return std::make_pair(lon, lat);
}

std::string doubleText(double value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace qx

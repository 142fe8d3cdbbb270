#include "batch/Region.h"

#include <charconv>
#include <cmath>

#include "batch/Batch.h"
#include "batch/FailureLine.h"
#include "host/DataDirectory.h"
#include "network/NetworkLoader.h"
#include "traffic/TrafficLoader.h"

namespace qx {

std::string jsonNumber(float value) {
  // JSON has no infinities or NaN; the loaders never store them, but stay valid regardless.
  if (!std::isfinite(value)) return "null";
  return shortestForm(value);
}

std::optional<Failure> loadRegion(const std::string& netFile, const std::string* traFile,
                                  LoadedRegion& region, std::string& failedFile,
                                  const DataProblems& problems) {
  DataDirectory directory(".");
  failedFile = netFile;
  try {
    loadNetwork(netFile, region.network, directory, nullptr, problems);
    if (traFile != nullptr) {
      failedFile = *traFile;
      region.schedule = loadTraffic(*traFile, region.network, directory, nullptr, problems);
    }
    return std::nullopt;
  } catch (const Failure& failure) {
    return failure;
  }
}

bool loadRegion(const std::string& netFile, const std::string* traFile, LoadedRegion& region,
                std::ostream& err) {
  std::string failedFile;
  if (auto failure = loadRegion(netFile, traFile, region, failedFile)) {
    printFailure(err, *failure, failedFile);
    return false;
  }
  return true;
}

std::string shortestForm(float value) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace qx

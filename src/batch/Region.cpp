#include "batch/Region.h"

#include <charconv>
#include <cmath>

#include "batch/Batch.h"
#include "batch/FailureLine.h"
#include "host/DataDirectory.h"
#include "network/NetworkLoader.h"
#include "screen/CodePage437.h"
#include "screen/Rounding.h"
#include "traffic/TrafficLoader.h"

namespace qx {

std::string jsonText(std::string_view utf8Text, bool escapeMarkup) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : utf8Text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || (escapeMarkup && (c == '<' || c == '>' || c == '&'))) {
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string jsonString(const std::string& cp437Text) {
  return jsonText(utf8FromCp437(cp437Text));
}

std::string jsonNumber(float value) {
  // JSON has no infinities or NaN; the loaders never store them, but stay valid regardless.
  if (!std::isfinite(value)) return "null";
  return shortestForm(value);
}

std::vector<long long> listedTrucks(const TruckSchedule& schedule) {
  const long long trucks = entriesOfCount(schedule.truckCount);
  std::vector<long long> listed;
  if (trucks <= listsEveryEntryUpTo) {
    for (long long n = 1; n <= trucks; ++n) listed.push_back(n);
  } else {
    for (const auto& held : schedule.trucks) listed.push_back(held.first);
  }
  return listed;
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

}  // namespace qx

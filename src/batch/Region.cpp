#include "batch/Region.h"

#include <charconv>
#include <cmath>

#include "batch/Batch.h"
#include "batch/FailureLine.h"
#include "host/DataDirectory.h"
#include "network/NetworkLoader.h"
#include "screen/CodePage437.h"
#include "screen/Printable.h"
#include "screen/Rounding.h"
#include "traffic/TrafficLoader.h"

namespace qx {

std::string jsonText(std::string_view utf8Text, bool escapeMarkup) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  // Bytes that are not UTF-8 (a file name can hold any) become U+FFFD, so that the document
  // stays valid; control characters, C1 included, are escaped.
  for (std::size_t i = 0; i < utf8Text.size();) {
    const std::size_t length = utf8SequenceLength(utf8Text.substr(i));
    const char c = utf8Text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (length == 0) {
      out += "\xef\xbf\xbd";
      ++i;
      continue;
    }
    const unsigned code =
        length == 1   ? byte
        : length == 2 ? (byte & 0x1fu) << 6 | (static_cast<unsigned char>(utf8Text[i + 1]) & 0x3fu)
                      : 0x800;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (code < 0x20 || (code >= 0x7f && code <= 0x9f) ||
               (escapeMarkup && (c == '<' || c == '>' || c == '&'))) {
      out += "\\u00";
      out += hex[code >> 4];
      out += hex[code & 15];
    } else {
      out.append(utf8Text.substr(i, length));
    }
    i += length;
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

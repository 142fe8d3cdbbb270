#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console/DataProblems.h"
#include "network/Network.h"
#include "screen/Failure.h"
#include "traffic/TruckSchedule.h"

namespace qx {

// The network file, loaded quietly; the traffic file too when `traFile` is given.
struct LoadedRegion {
  Network network;
  TruckSchedule schedule;
};

// Loads the region quietly; on a failure returns it, with the file it arose in.
std::optional<Failure> loadRegion(const std::string& netFile, const std::string* traFile,
                                  LoadedRegion& region, std::string& failedFile,
                                  const DataProblems& problems = {});

// Loads the region quietly; on a failure prints the failure line and returns false.
bool loadRegion(const std::string& netFile, const std::string* traFile, LoadedRegion& region,
                std::ostream& err);

// Beyond this many trucks (or polygons) the exports list only the entries that the file
// filled: a header that claims millions must not turn into terabytes of empty lines.
inline constexpr long long listsEveryEntryUpTo = 99999;

// The trucks an export lists: 1 to the truck count, or beyond listsEveryEntryUpTo only the
// trucks that hold entries.
std::vector<long long> listedTrucks(const TruckSchedule& schedule);

// A JSON string of a UTF-8 text (file names as given, messages). With `escapeMarkup`, also
// <, > and & as \u escapes, so that the string can stand inside a page's script element.
std::string jsonText(std::string_view utf8Text, bool escapeMarkup = false);
// A JSON string of a code page 437 text, as UTF-8.
std::string jsonString(const std::string& cp437Text);

// A number for JSON and CSV: the shortest form, or null for what JSON cannot hold.
std::string jsonNumber(float value);

}  // namespace qx

#include "batch/Batch.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "base/CodePage437.h"
#include "base/Json.h"
#include "base/Rounding.h"
#include "batch/Cores.h"
#include "batch/GeoJson.h"
#include "batch/OutputBuffer.h"
#include "traffic/DayClock.h"
#include "traffic/Region.h"

namespace qx {

namespace {

// A node's name as a CSV field: quoted when it holds a comma, a quote or a line end.
std::string csvName(const Network& network, float number) {
  const Node* node = network.node(number);
  if (node == nullptr) return {};
  std::string name = utf8FromCp437(node->name);
  if (name.find_first_of(",\"\r\n") == std::string::npos) return name;
  std::string quoted = "\"";
  for (char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

int runScheduleCommand(const std::string& netFile, const std::string& traFile, std::ostream& out,
                       std::ostream& err, const ScheduleOptions& options) {
  LoadedRegion region;
  if (!loadRegion(netFile, &traFile, region, err, DataDirectory(), options.timing)) return 1;
  const TruckSchedule& schedule = region.schedule;
  const std::vector<long long> listed = listedTrucks(schedule);
  if (options.geojson) {
    writeScheduleGeoJson(out, schedule, region.network, listed,
                         options.placement ? &*options.placement : nullptr);
    return out ? 0 : 1;
  }
  const std::size_t count = listed.size();
  std::string header = "timepoint,truck,currentNode,nextNode,progressPercent,load,x,y";
  // The added columns go at the end, so that scripts reading by position are not disturbed.
  if (options.clock) header += ",clock";
  if (options.names) header += ",currentName,nextName";
  header += '\n';
  out.write(header.data(), static_cast<std::streamsize>(header.size()));
  std::vector<std::string> clocks;
  if (options.clock) {
    for (int k = 1; k <= TruckSchedule::timePoints; ++k) {
      clocks.push_back(',' + clockText(schedule.startTime, k));
    }
  }

  // The rows are made a block of time points at a time, truck by truck (a truck's runs,
  // its marker line and its last row stay at hand, and a row the same as the one before
  // is copied, not written afresh), each time point into a text of its own; then the texts
  // go out in the order of the time points. Blocks keep the texts small however many
  // trucks the header claims.
  struct TruckAt {
    const ScheduleRun* run = nullptr;  // the first run not yet behind the time point
    const ScheduleRun* end = nullptr;
    ScheduleEntry entry;  // at the time point before
    std::optional<std::pair<float, float>> position;
  };
  std::vector<TruckAt> trucks(count);
  for (std::size_t i = 0; i < count; ++i) {
    const TruckTable::Runs runs = schedule.trucks.runsOf(listed[i]);
    trucks[i].run = runs.data();
    trucks[i].end = runs.data() + runs.size();
  }
  constexpr int timePoints = TruckSchedule::timePoints;
  constexpr std::size_t blockBytes = 16 << 20, rowBytes = 48;
  const int block = static_cast<int>(
      std::clamp<std::size_t>(blockBytes / rowBytes / std::max<std::size_t>(count, 1), 1, 10));
  // Each truck's rows depend on nothing but its own runs: a large block is shared out
  // among a few cores, each making the rows of a range of trucks into texts of its own,
  // and the texts go out in the order of the trucks, so that the output is the one a
  // single core makes.
  const std::size_t rowsPerBlock = count * static_cast<std::size_t>(block);
  const std::size_t workers = coresFor(rowsPerBlock, 16384);
  // texts[w][k - first]: the rows worker w made for time point k.
  std::vector<std::vector<TextBlock>> texts(workers);
  for (auto& own : texts) own.resize(static_cast<std::size_t>(block));
  // The row's fields from truck to y: room for seven numbers and their commas.
  constexpr std::size_t bodyRoom = 7 * numberRoom + 8;
  auto writeBody = [](char* at, long long truck, const ScheduleEntry& entry,
                      const std::optional<std::pair<float, float>>& position) {
    at = writeWhole(at, truck);
    *at++ = ',';
    at = writeJsonNumber(at, entry.currentNode);
    *at++ = ',';
    at = writeJsonNumber(at, entry.nextNode);
    *at++ = ',';
    at = writeJsonNumber(at, entry.progressPercent);
    *at++ = ',';
    at = writeJsonNumber(at, entry.load);
    *at++ = ',';
    if (position) {
      at = writeJsonNumber(at, position->first);
      *at++ = ',';
      at = writeJsonNumber(at, position->second);
    } else {
      *at++ = ',';
    }
    return at;
  };
  // The rows of trucks from to `to` at the time points first to last, into `own`. With
  // `streaming`, the text of a one-time-point block is the front of the output and goes
  // out as it grows; false when the stream failed.
  auto makeRows = [&](std::size_t from, std::size_t to, int first, int last,
                      std::vector<TextBlock>& own, bool streaming) {
    MarkerPlacer placer(region.network);
    for (std::size_t i = from; i < to; ++i) {
      // The runs of the trucks ahead are out of the cache by now: ask for them early.
      if (i + 8 < to) __builtin_prefetch(trucks[i + 8].run);
      TruckAt& truck = trucks[i];
      const char* body = nullptr;  // this truck's row at the time point before, from truck to y
      std::size_t bodyLength = 0;
      for (int k = first; k <= last; ++k) {
        while (truck.run != truck.end && truck.run->last < k) ++truck.run;
        ScheduleEntry entry;
        if (truck.run != truck.end && truck.run->first <= k) entry = truck.run->entryAt(k);
        TextBlock& text = own[static_cast<std::size_t>(k - first)];
        char* at = text.room(bodyRoom + 8);
        at = writeWhole(at, k);
        *at++ = ',';
        char* const bodyAt = at;
        if (k > 1 && entry == truck.entry && body != nullptr) {
          std::memcpy(at, body, bodyLength);
          at += bodyLength;
        } else {
          if (k == 1 || !(entry == truck.entry)) truck.position = placer.place(entry);
          truck.entry = entry;
          at = writeBody(at, listed[i], entry, truck.position);
        }
        body = bodyAt;
        bodyLength = static_cast<std::size_t>(at - bodyAt);
        text.end(at);
        if (options.clock) text.append(clocks[static_cast<std::size_t>(k - 1)]);
        if (options.names) {
          text.append(",");
          text.append(csvName(region.network, entry.currentNode));
          text.append(",");
          text.append(csvName(region.network, entry.nextNode));
        }
        text.append("\n");
        if (streaming && text.size() >= (1 << 20)) {
          out.write(text.data(), static_cast<std::streamsize>(text.size()));
          text.clear();
          body = nullptr;
          if (!out) return false;
        }
      }
    }
    return true;
  };
  for (int first = 1; first <= timePoints; first += block) {
    const int last = std::min(first + block - 1, timePoints);
    for (auto& own : texts) {
      for (TextBlock& text : own) text.clear();
    }
    if (workers == 1) {
      if (!makeRows(0, count, first, last, texts[0], block == 1)) return 1;
    } else {
      onCores(workers, [&](std::size_t w) {
        makeRows(count * w / workers, count * (w + 1) / workers, first, last, texts[w], false);
      });
    }
    for (int k = first; k <= last; ++k) {
      for (const auto& own : texts) {
        const TextBlock& text = own[static_cast<std::size_t>(k - first)];
        // (A text that nothing was written into has no memory to hand over.)
        if (text.size() > 0) out.write(text.data(), static_cast<std::streamsize>(text.size()));
      }
    }
    if (!out) return 1;
  }
  out.flush();
  return out ? 0 : 1;
}

}  // namespace qx

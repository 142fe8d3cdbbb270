#include "traffic/TrafficLoader.h"

#include <cmath>

#include "console/ItemReader.h"
#include "console/ProgressLines.h"
#include "console/UsingTemplate.h"
#include "screen/Failure.h"
#include "screen/Rounding.h"

namespace qx {
namespace {

constexpr float endOfTruck = 88;
constexpr float endOfData = 99;
// Trips fill time points 2 to 98 at most: the limit is 99, not 100, and only the idle fill
// reaches time points 99 and 100.
constexpr int timePointLimit = 99;
constexpr double kmPerTimePoint = 3;

}  // namespace

TruckSchedule loadTraffic(const std::string& fileName, const Network& network,
                          const DataDirectory& dataDirectory, TextConsole* console,
                          const DataProblems& problems) {
  ItemReader reader(dataDirectory);
  ProgressLines lines(console);
  long line = 0, column = 0;
  auto problem = [&](const std::string& message) {
    if (problems) problems({fileName, line, column, message});
  };

  TruckSchedule schedule;
  reader.openForReading(fileName);
  try {
    line = reader.line(), column = reader.column();
    schedule.startTime = reader.readNumber();
    {
      const double minutes =
          std::fabs(schedule.startTime) * 100 - std::floor(std::fabs(schedule.startTime)) * 100;
      if (std::floor(minutes + 0.5) >= 60) {
        problem("the start time " + plainForm(schedule.startTime) +
                " has 60 minutes or more: they are carried into the hour");
      }
    }
    line = reader.line(), column = reader.column();
    schedule.truckCount = reader.readNumber();
    schedule.description = reader.readText();
    UsingTemplate header(
        " STARTTIME: ##.##   NUMBER OF TRUCKS: ##  TEXT: \\                         \\");
    lines.print(header.formatNumber(schedule.startTime));
    lines.print(header.formatNumber(schedule.truckCount));
    lines.print(header.formatText(schedule.description));
    lines.endLine();
    if (schedule.truckCount != std::floor(schedule.truckCount) || schedule.truckCount < 0) {
      problem("the truck count " + plainForm(schedule.truckCount) +
              " is not a whole number of 0 or more");
    }
    const long long trucks = entriesOfCount(schedule.truckCount);

    // The entries of `truck`, or nullptr for a truck number outside 1 to the truck count:
    // such records are traced and take their time points, but are written nowhere.
    auto entriesOf = [&](float truck) -> std::array<ScheduleEntry, TruckSchedule::timePoints>* {
      long long n = roundToWhole(truck);
      if (n < 1 || n > trucks) return nullptr;
      return &schedule.trucks[n];
    };

    int runningTimePoint = 1;
    float lastTruck = 1;
    // Set when the current truck's list has reached the time-point limit: its remaining
    // records are traced but write nothing, and the next truck starts afresh.
    bool limitReached = false;
    UsingTemplate group(" ##");
    UsingTemplate timeSteps(" TIMESTEPS:###");

    for (;;) {
      line = reader.line(), column = reader.column();
      const float truck = reader.readNumber();
      const float fromNode = reader.readNumber();
      const float toNode = reader.readNumber();
      const float load = reader.readNumber();
      lines.print(group.formatNumber(truck));

      if (truck == endOfTruck) {
        lines.print(timeSteps.formatNumber(static_cast<float>(runningTimePoint)));
        lines.endLine();
        if (auto* entries = entriesOf(lastTruck)) {
          for (int t = runningTimePoint + 1; t <= TruckSchedule::timePoints; ++t) {
            ScheduleEntry idle = (*entries)[static_cast<std::size_t>(t - 2)];
            idle.load = 0;
            (*entries)[static_cast<std::size_t>(t - 1)] = idle;
          }
        }
        runningTimePoint = 1;
        limitReached = false;
        continue;
      }
      if (truck == endOfData) break;

      lastTruck = truck;
      auto* entries = entriesOf(truck);
      if (entries == nullptr) {
        problem("truck " + plainForm(truck) + " is not one of the trucks 1 to " +
                std::to_string(trucks) + ": its trips take time points but are not kept");
      }
      if (limitReached) continue;

      // Advances the running time point; false when it has reached the limit.
      auto nextTimePoint = [&] {
        ++runningTimePoint;
        if (runningTimePoint == timePointLimit) {
          limitReached = true;
          return false;
        }
        return true;
      };
      auto write = [&](const ScheduleEntry& entry) {
        if (entries != nullptr) (*entries)[static_cast<std::size_t>(runningTimePoint - 1)] = entry;
      };

      const Link* link = nullptr;
      for (const Link& candidate : network.links) {
        if (candidate.origin == fromNode && candidate.destination == toNode) {
          link = &candidate;
          break;
        }
      }
      if (link == nullptr && network.node(toNode) == nullptr) {
        problem("trip to node " + plainForm(toNode) +
                ", which is no node of the network: the truck waits there without a marker");
      } else if (link == nullptr && fromNode != toNode) {
        problem("no link leads from node " + plainForm(fromNode) + " to node " + plainForm(toNode) +
                ": the truck waits one time point at node " + plainForm(toNode));
      }
      if (link != nullptr) {
        const long long steps = wholePart(link->distanceKm / static_cast<float>(kmPerTimePoint));
        if (steps == 0) {
          throw Failure(FailureKind::divisionByZero,
                        "trip from " + plainForm(fromNode) + " to " + plainForm(toNode) +
                            " drives a link shorter than 3 km: division by zero",
                        fileName, line, column);
        }
        const float percentStep = 100.0f / static_cast<float>(steps);
        bool stopped = false;
        for (long long k = 1; k <= steps - 1; ++k) {
          if (!nextTimePoint()) {
            stopped = true;
            break;
          }
          const double percent = std::trunc(static_cast<double>(percentStep) * k);
          write({fromNode, toNode, static_cast<float>(percent), load});
        }
        if (stopped) continue;
      }
      if (!nextTimePoint()) continue;
      write({toNode, toNode, 0, load});
    }
  } catch (...) {
    reader.close();
    throw;
  }
  reader.close();
  return schedule;
}

}  // namespace qx

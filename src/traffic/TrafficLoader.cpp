#include "traffic/TrafficLoader.h"

#include <cmath>
#include <set>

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

static TruckSchedule readTraffic(const std::string& fileName, const Network& network,
                                 const DataDirectory& dataDirectory, TextConsole* console,
                                 const DataProblems& problems) {
  ItemReader reader(dataDirectory);
  ProgressLines lines(console);
  long line = 0, column = 0;
  auto problem = [&](const std::string& message) {
    if (problems) problems({fileName, line, column, message});
  };

  TruckSchedule schedule;
  // The part of the file being read, for a file that ends too soon.
  std::string part = "in the header";
  reader.openForReading(fileName);
  if (problems) reader.reportNumbersTo(problems);
  try {
    line = reader.line(), column = reader.column();
    schedule.startTime = reader.readNumber();
    {
      const double minutes =
          std::fabs(schedule.startTime) * 100 - std::floor(std::fabs(schedule.startTime)) * 100;
      if (std::floor(minutes + 0.5) >= 60) {
        problem("the start time " + shortestForm(schedule.startTime) +
                " has 60 minutes or more: they are carried into the hour");
      }
    }
    line = reader.line(), column = reader.column();
    const long countLine = line, countColumn = column;
    schedule.truckCount = reader.readNumber();
    schedule.description = reader.readText();
    UsingTemplate header(
        " STARTTIME: ##.##   NUMBER OF TRUCKS: ##  TEXT: \\                         \\");
    lines.print(header.formatNumber(schedule.startTime));
    lines.print(header.formatNumber(schedule.truckCount));
    lines.print(header.formatText(schedule.description));
    lines.endLine();
    if (schedule.truckCount != std::floor(schedule.truckCount) || schedule.truckCount < 0) {
      problem("the truck count " + shortestForm(schedule.truckCount) +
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

    std::set<long long> namedTrucks;  // check only: the trucks that trip records name
    int runningTimePoint = 1;
    float lastTruck = 1;
    // Set when the current truck's list has reached the time-point limit: its remaining
    // records are traced but write nothing, and the next truck starts afresh.
    bool limitReached = false;
    UsingTemplate group(" ##");
    UsingTemplate timeSteps(" TIMESTEPS:###");

    part = "before the end-of-data record (99)";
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
      if (problems && entriesOf(truck) != nullptr) namedTrucks.insert(roundToWhole(truck));
      auto* entries = entriesOf(truck);
      if (entries == nullptr) {
        problem("truck " + shortestForm(truck) + " is not one of the trucks 1 to " +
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
        problem("trip to node " + shortestForm(toNode) +
                ", which is no node of the network: the truck waits there without a marker");
      } else if (link == nullptr && fromNode != toNode) {
        problem("no link leads from node " + shortestForm(fromNode) + " to node " +
                shortestForm(toNode) + ": the truck waits one time point at node " +
                shortestForm(toNode));
      }
      if (link != nullptr) {
        const long long steps = wholePart(link->distanceKm / static_cast<float>(kmPerTimePoint));
        if (steps == 0) {
          throw Failure(FailureKind::divisionByZero,
                        "the trip from node " + shortestForm(fromNode) + " to node " +
                            shortestForm(toNode) + " drives a link of " +
                            shortestForm(link->distanceKm) +
                            " km, shorter than the 3 km of one time point",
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
    if (problems) {
      if (static_cast<long long>(namedTrucks.size()) < trucks) {
        problems({fileName, countLine, countColumn,
                  "the header counts " + shortestForm(schedule.truckCount) +
                      " trucks, but trip records name only " + std::to_string(namedTrucks.size()) +
                      " of them: the others stay empty"});
      }
      const bool more = reader.hasMoreItems();
      if (more) {
        problems({fileName, reader.line(), reader.column(),
                  "the file goes on after the end-of-data record (99): the rest is not read"});
      }
    }
  } catch (const Failure& failure) {
    reader.close();
    if (failure.kind() == FailureKind::endOfFile) throw withContext(failure, part);
    throw;
  } catch (...) {
    reader.close();
    throw;
  }
  reader.close();
  return schedule;
}

TruckSchedule loadTraffic(const std::string& fileName, const Network& network,
                          const DataDirectory& dataDirectory, TextConsole* console,
                          const DataProblems& problems) {
  try {
    return readTraffic(fileName, network, dataDirectory, console, problems);
  } catch (const Failure& failure) {
    if (failure.kind() != FailureKind::open && hasExtension(fileName, ".NET")) {
      throw withHint(failure, "a network file? the traffic file, .TRA, comes second");
    }
    throw;
  }
}

}  // namespace qx

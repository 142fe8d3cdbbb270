#include "traffic/TrafficLoader.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <vector>

#include "base/Failure.h"
#include "base/Rounding.h"
#include "console/ProgressLines.h"
#include "console/UsingTemplate.h"
#include "files/ItemReader.h"
#include "traffic/LinkIndex.h"

namespace qx {
namespace {

constexpr float endOfTruck = 88;
constexpr float endOfData = 99;
// Trips fill time points 2 to 98 at most: the limit is 99, not 100, and only the idle fill
// reaches time points 99 and 100.
constexpr int timePointLimit = 99;
constexpr double kmPerTimePoint = 3;

// Records which of the time points first to last (within 1 to 100) hold the idle fill.
void markIdle(TruckTrips& trips, int first, int last, bool idle) {
  for (int t = first < 1 ? 1 : first; t <= last && t <= TruckSchedule::timePoints; ++t) {
    trips.idle.set(static_cast<std::size_t>(t - 1), idle);
  }
}

// Fills a schedule in the order of the records. While the records go from truck to higher
// truck (as traffic files do), each write goes straight into the table and costs only the
// runs it makes. A record that goes back to an earlier truck turns the rest into a list of
// writes, sorted by truck at the end (the writes of each truck in their order) and then
// made in truck order, so that no order of the records costs more than sorting them.
class ScheduleBuilder {
 public:
  explicit ScheduleBuilder(TruckSchedule& schedule) : schedule_(schedule) {}

  void hold(long long truck) { add(truck, Piece::hold, {}); }
  void write(long long truck, const ScheduleRun& run) { add(truck, Piece::write, run); }
  // The idle fill: every time point after `timePoint` takes the entry at it, with load 0.
  void idleFrom(long long truck, int timePoint) {
    ScheduleRun after;
    after.first = static_cast<std::uint8_t>(timePoint);
    add(truck, Piece::idle, after);
  }

  void finish() {
    if (listing_) {
      std::stable_sort(pieces_.begin(), pieces_.end(),
                       [](const Piece& a, const Piece& b) { return a.truck < b.truck; });
      for (const Piece& piece : pieces_) apply(piece);
      pieces_.clear();
      pieces_.shrink_to_fit();
      listing_ = false;
    }
    schedule_.trucks.compact();
  }

 private:
  struct Piece {
    enum Kind : std::uint8_t { hold, write, idle };
    long long truck;
    ScheduleRun run;
    Kind kind;
  };

  void add(long long truck, Piece::Kind kind, const ScheduleRun& run) {
    const Piece piece{truck, run, kind};
    if (!listing_ && truck < schedule_.trucks.highest()) {
      // Back to an earlier truck: what the table holds becomes the start of the list.
      for (const auto& [held, runs] : schedule_.trucks) {
        pieces_.push_back({held, {}, Piece::hold});
        for (const ScheduleRun& each : runs) pieces_.push_back({held, each, Piece::write});
      }
      schedule_.trucks.clear();
      schedule_.trucks.compact();
      listing_ = true;
    }
    if (listing_) {
      pieces_.push_back(piece);
    } else {
      apply(piece);
    }
  }

  void apply(const Piece& piece) {
    switch (piece.kind) {
      case Piece::hold:
        schedule_.trucks.hold(piece.truck);
        break;
      case Piece::write:
        schedule_.write(piece.truck, piece.run);
        break;
      case Piece::idle: {
        const int timePoint = piece.run.first;
        ScheduleEntry idle = schedule_.entry(timePoint, piece.truck);
        idle.load = 0;
        schedule_.write(piece.truck, timePoint + 1, TruckSchedule::timePoints, idle);
        break;
      }
    }
  }

  TruckSchedule& schedule_;
  bool listing_ = false;
  std::vector<Piece> pieces_;
};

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
  if (console != nullptr) reader.setBetweenBlocks([console] { console->checkBreak(); });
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

    // The number of a truck whose entries are kept, or 0 for a truck number outside 1 to the
    // truck count: such records are traced and take their time points, but are written
    // nowhere.
    auto keptTruck = [&](float truck) -> long long {
      const long long n = roundToWhole(truck);
      return n >= 1 && n <= trucks ? n : 0;
    };

    ScheduleBuilder builder(schedule);
    // The first link of each pair of nodes, found once instead of by a search per trip.
    const LinkIndex links(network);

    int runningTimePoint = 1;
    float lastTruck = 1;
    long long tripsTruck = 0;  // the truck whose trips tripsOfTruck is
    TruckTrips* tripsOfTruck = nullptr;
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
      if (lines.shown()) lines.print(group.formatNumber(truck));

      if (truck == endOfTruck) {
        if (lines.shown()) {
          lines.print(timeSteps.formatNumber(static_cast<float>(runningTimePoint)));
        }
        lines.endLine();
        // The idle fill: every later time point takes the entry before it, load 0, which
        // makes them all the entry at the running time point with load 0.
        if (const long long n = keptTruck(lastTruck); n != 0) {
          builder.idleFrom(n, runningTimePoint);
          markIdle(schedule.trips[n], runningTimePoint + 1, TruckSchedule::timePoints, true);
        }
        runningTimePoint = 1;
        limitReached = false;
        continue;
      }
      if (truck == endOfData) break;

      lastTruck = truck;
      const long long kept = keptTruck(truck);
      TruckTrips* trips = nullptr;
      if (kept != 0) {
        builder.hold(kept);  // a truck that records name is held, even with no entry yet
        // A truck's records mostly come one after the other: its trips are looked up once.
        if (kept != tripsTruck) {
          tripsOfTruck = &schedule.trips[kept];
          tripsTruck = kept;
        }
        trips = tripsOfTruck;
        ++trips->records;
      } else {
        problem("truck " + shortestForm(truck) + " is not one of the trucks 1 to " +
                std::to_string(trucks) + ": its trips take time points but are not kept");
      }
      if (limitReached) continue;

      const std::optional<float> distanceKm = links.firstDistance(fromNode, toNode);
      if (!distanceKm && network.node(toNode) == nullptr) {
        problem("trip to node " + shortestForm(toNode) +
                ", which is no node of the network: the truck waits there without a marker");
      } else if (!distanceKm && fromNode != toNode) {
        problem("no link leads from node " + shortestForm(fromNode) + " to node " +
                shortestForm(toNode) + ": the truck waits one time point at node " +
                shortestForm(toNode));
      }
      // The trip takes `steps` time points: steps - 1 driving entries, then the arrival. Time
      // points up to the limit are written; reaching it ends the truck's list.
      long long steps = 1;
      float percentStep = 0;
      if (distanceKm) {
        steps = wholePart(*distanceKm / static_cast<float>(kmPerTimePoint));
        if (steps == 0) {
          throw Failure(FailureKind::divisionByZero,
                        "the trip from node " + shortestForm(fromNode) + " to node " +
                            shortestForm(toNode) + " drives a link of " +
                            shortestForm(*distanceKm) +
                            " km, shorter than the 3 km of one time point",
                        fileName, line, column);
        }
        percentStep = 100.0f / static_cast<float>(steps);
      }
      // A link of negative length has no driving entries either: the arrival is all.
      const long long span = steps < 1 ? 1 : steps;
      const int room = timePointLimit - 1 - runningTimePoint;  // time points left before it
      const bool arrives = span <= room;
      const int taken = arrives ? static_cast<int>(span) : room;
      if (kept != 0 && taken > 0) {
        ScheduleRun run;
        run.first = static_cast<std::uint8_t>(runningTimePoint + 1);
        run.last = static_cast<std::uint8_t>(runningTimePoint + taken);
        run.load = load;
        if (span == 1) {
          run.currentNode = run.nextNode = toNode;
        } else {
          run.currentNode = fromNode;
          run.nextNode = toNode;
          run.firstStep = 1;
          run.arrives = arrives;
          run.value = percentStep;
        }
        builder.write(kept, run);
        markIdle(*trips, run.first, run.last, false);
        if (distanceKm && arrives) {
          trips->drivenKm = trips->drivenKm + *distanceKm;
          if (load > 0) {
            trips->loadedKm = trips->loadedKm + *distanceKm;
          } else {
            trips->emptyKm = trips->emptyKm + *distanceKm;
          }
        }
      }
      if (arrives) {
        runningTimePoint += taken;
      } else {
        runningTimePoint = timePointLimit;
        limitReached = true;
      }
    }
    builder.finish();
    if (problems) {
      // The trucks that trip records name are the trucks held.
      const std::size_t named = schedule.trucks.size();
      if (static_cast<long long>(named) < trucks) {
        problems({fileName, countLine, countColumn,
                  "the header counts " + shortestForm(schedule.truckCount) +
                      " trucks, but trip records name only " + std::to_string(named) +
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
  } catch (const std::bad_alloc&) {
    // The schedule read so far is given back by now, so the failure can be told.
    throw Failure(FailureKind::outOfMemory, "out of memory", fileName);
  }
}

}  // namespace qx

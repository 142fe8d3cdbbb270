#include "traffic/TrafficLoader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cmath>
#include <new>
#include <optional>
#include <tuple>
#include <vector>

#include "base/Failure.h"
#include "base/Rounding.h"
#include "base/UsingTemplate.h"
#include "files/ItemReader.h"
#include "files/ProgressLines.h"
#include "network/NetworkLoader.h"
#include "traffic/LinkIndex.h"
#include "traffic/TrafficFormat.h"

namespace qx {
namespace {

// The first time point no trip may reach.
constexpr int timePointLimit = lastTripTimePoint + 1;

// What the time points first to last (within 1 to 100) hold: the idle fill, a trip that
// drives a link, or a wait.
enum class Held { idle, driving, waiting };
[[gnu::always_inline]] inline void markHeld(TruckTrips& trips, int first, int last, Held held) {
  first = std::max(first, 1);
  last = std::min(last, TruckSchedule::timePoints);
  if (first > last) return;
  // The bits of time points first to last, set at once: those below `last` and not below
  // `first` - 1.
  using TimePoints = std::bitset<TruckSchedule::timePoints>;
  static const std::array<TimePoints, TruckSchedule::timePoints + 1> below = [] {
    std::array<TimePoints, TruckSchedule::timePoints + 1> masks{};
    for (std::size_t k = 1; k < masks.size(); ++k) masks[k] = TimePoints(masks[k - 1]).set(k - 1);
    return masks;
  }();
  const TimePoints stretch =
      below[static_cast<std::size_t>(last)] & ~below[static_cast<std::size_t>(first - 1)];
  if (held == Held::idle) {
    trips.idle |= stretch;
  } else {
    trips.idle &= ~stretch;
  }
  if (held == Held::driving) {
    trips.driving |= stretch;
  } else {
    trips.driving &= ~stretch;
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

  void hold(long long truck) {
    // A truck held stays held: records of one truck in a row hold it once.
    if (truck == lastHeld_) return;
    lastHeld_ = truck;
    add(truck, Piece::hold, {});
  }
  void write(long long truck, const ScheduleRun& run) {
    if (!listing_ && truck >= schedule_.trucks.highest()) {
      schedule_.write(truck, run);
    } else {
      add(truck, Piece::write, run);
    }
  }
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
  long long lastHeld_ = 0;  // the truck held last (none is 0)
};

// One trip record as read: a truck number (or 88, 99), from node, to node, load.
struct TripRecord {
  float truck = 0, fromNode = 0, toNode = 0, load = 0;
};

// Where the records have got to in the list of the truck being read.
struct TruckState {
  int runningTimePoint = 1;
  float lastTruck = 1;
  long long tripsTruck = 0;  // the truck whose trips tripsOfTruck is
  TruckTrips* tripsOfTruck = nullptr;
  // Set when the current truck's list has reached the time-point limit: its remaining
  // records are traced but write nothing, and the next truck starts afresh.
  bool limitReached = false;
};

// The time points a trip takes: steps - 1 driving entries, then the arrival; the driving
// entries' share of the link each.
struct TripSteps {
  long long steps = 1;
  float percentStep = 0;
};

// What of a trip fits before the time-point limit: `taken` of its `span` time points, all
// of them when it `arrives`.
struct TripPlace {
  long long span = 1;
  int taken = 0;
  bool arrives = false;
};

// Reads one traffic file into `schedule`, step by step: the header, then the trip records
// truck by truck up to the end-of-data record, then what check notes about the whole. A
// file that ends too soon is told with the part of it that was being read.
//
// The steps of a trip record are always inlined into the loop over the records: a call per
// step costs a few per cent on files of millions of records.
class TrafficReader {
 public:
  TrafficReader(const std::string& fileName, const Network& network,
                const DataDirectory& dataDirectory, ProgressView* progress,
                const DataProblems& problems, TimingChoice timing, const PlayedTrips& played,
                TruckSchedule& schedule)
      : fileName_(fileName),
        network_(network),
        progress_(progress),
        problems_(problems),
        played_(played),
        timingChoice_(timing),
        schedule_(schedule),
        reader_(dataDirectory),
        lines_(progress) {}

  void read() {
    reader_.openForReading(fileName_);
    if (progress_ != nullptr) {
      reader_.setBetweenBlocks([progress = progress_] { progress->betweenBlocks(); });
    }
    if (problems_) reader_.reportNumbersTo(problems_);
    try {
      readHeader();
      readTrips();
      if (problems_) noteTheWhole();
    } catch (const Failure& failure) {
      reader_.close();
      if (failure.kind() == FailureKind::endOfFile) throw withContext(failure, part_);
      throw;
    } catch (...) {
      reader_.close();
      throw;
    }
    reader_.close();
  }

 private:
  // Problems found from here on are told at the reader's place.
  void mark() { line_ = reader_.line(), column_ = reader_.column(); }
  void problem(const std::string& message,
               DataProblem::Kind kind = DataProblem::Kind::other) const {
    if (problems_) problems_({fileName_, line_, column_, message, kind});
  }

  // The start time, the truck count and the description.
  void readHeader() {
    mark();
    schedule_.startTime = reader_.readNumber();
    checkStartTime();
    mark();
    countLine_ = line_, countColumn_ = column_;
    schedule_.truckCount = reader_.readNumber();
    schedule_.description = reader_.readText();
    schedule_.timing = timingFor(timingChoice_, schedule_.description);
    UsingTemplate header(
        " STARTTIME: ##.##   NUMBER OF TRUCKS: ##  TEXT: \\                         \\");
    lines_.print(header.formatNumber(schedule_.startTime));
    lines_.print(header.formatNumber(schedule_.truckCount));
    lines_.print(header.formatText(schedule_.description));
    lines_.endLine();
    if (schedule_.truckCount != std::floor(schedule_.truckCount) || schedule_.truckCount < 0) {
      problem("the truck count " + shortestForm(schedule_.truckCount) +
              " is not a whole number of 0 or more");
    }
    trucks_ = entriesOfCount(schedule_.truckCount);
  }

  void checkStartTime() const {
    const double minutes =
        std::fabs(schedule_.startTime) * 100 - std::floor(std::fabs(schedule_.startTime)) * 100;
    if (std::floor(minutes + 0.5) >= 60) {
      problem("the start time " + shortestForm(schedule_.startTime) +
              " has 60 minutes or more: they are carried into the hour");
    }
  }

  // The number of a truck whose entries are kept, or 0 for a truck number outside 1 to the
  // truck count: such records are traced and take their time points, but are written
  // nowhere.
  long long keptTruck(float truck) const {
    const long long n = nearestWhole(truck);
    return n >= 1 && n <= trucks_ ? n : 0;
  }

  // The records up to the end-of-data record.
  void readTrips() {
    ScheduleBuilder builder(schedule_);
    // Room for the runs of records of 16 bytes: traffic files' records are longer, so that
    // their runs are seldom moved while they grow.
    try {
      schedule_.trucks.reserve(static_cast<std::size_t>(
          std::min<std::uint64_t>(reader_.bytesLeft() / 16, std::size_t{1} << 40)));
    } catch (const std::bad_alloc&) {
      // (Then they grow as they come.)
    }
    // The first link of each pair of nodes, found once instead of by a search per trip.
    const LinkIndex links(network_);
    TruckState state;
    UsingTemplate group(" ##");
    UsingTemplate timeSteps(" TIMESTEPS:###");

    part_ = "before the end-of-data record (99)";
    LinksAhead ahead;
    for (;;) {
      mark();
      if (ahead.next == ahead.count) lookAhead(ahead, links);
      const TripRecord record = readRecord();
      const LinkAhead* looked = ahead.next < ahead.count ? &ahead.links[ahead.next++] : nullptr;
      if (lines_.shown()) lines_.print(group.formatNumber(record.truck));
      if (record.truck == endOfTruck) {
        endTruck(state, builder, timeSteps);
        continue;
      }
      if (record.truck == endOfData) break;
      readTrip(record, state, builder, links, looked);
    }
    builder.finish();
  }

  // The links of the records that come next, found before they are read when those are
  // plain numbers read ahead, all at once: in the index of a large network each look-up
  // waits for the memory, and so they wait together rather than one after another.
  struct LinkAhead {
    float fromNode = 0, toNode = 0;
    std::optional<float> distanceKm;
  };
  struct LinksAhead {
    std::array<LinkAhead, 32> links;
    std::size_t next = 0, count = 0;
  };
  void lookAhead(LinksAhead& ahead, const LinkIndex& links) {
    constexpr std::size_t records = std::tuple_size_v<decltype(ahead.links)>;
    ahead.next = ahead.count = 0;
    float items[4 * records];
    if (schedule_.timing != Timing::distance || !reader_.peekNumbers(4 * records, items)) return;
    for (std::size_t r = 0; r < records; ++r) links.prefetchStart(items[4 * r + 1]);
    for (std::size_t r = 0; r < records; ++r) links.prefetchLinks(items[4 * r + 1]);
    for (std::size_t r = 0; r < records; ++r) {
      LinkAhead& link = ahead.links[r];
      link.fromNode = items[4 * r + 1];
      link.toNode = items[4 * r + 2];
      link.distanceKm = links.firstDistance(link.fromNode, link.toNode);
    }
    ahead.count = records;
  }

  // Whether two numbers are the same, bit for bit.
  static bool sameNumber(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
  }

  [[gnu::always_inline]] TripRecord readRecord() {
    TripRecord record;
    record.truck = reader_.readNumber();
    record.fromNode = reader_.readNumber();
    record.toNode = reader_.readNumber();
    record.load = reader_.readNumber();
    return record;
  }

  // The end-of-truck record (88): the idle fill, then the next truck starts at time point 1.
  void endTruck(TruckState& state, ScheduleBuilder& builder, UsingTemplate& timeSteps) {
    if (lines_.shown()) {
      lines_.print(timeSteps.formatNumber(static_cast<float>(state.runningTimePoint)));
    }
    lines_.endLine();
    // The idle fill: every later time point takes the entry before it, load 0, which
    // makes them all the entry at the running time point with load 0.
    if (const long long n = keptTruck(state.lastTruck); n != 0) {
      builder.idleFrom(n, state.runningTimePoint);
      markHeld(schedule_.trips[n], state.runningTimePoint + 1, TruckSchedule::timePoints,
               Held::idle);
    }
    state.runningTimePoint = 1;
    state.limitReached = false;
  }

  // A trip record of a truck.
  [[gnu::always_inline]] void readTrip(const TripRecord& record, TruckState& state,
                                       ScheduleBuilder& builder, const LinkIndex& links,
                                       const LinkAhead* looked) {
    state.lastTruck = record.truck;
    const long long kept = keptTruck(record.truck);
    TruckTrips* trips = nullptr;
    if (kept != 0) {
      trips = holdTruck(kept, state, builder);
    } else {
      problem("truck " + shortestForm(record.truck) + " is not one of the trucks 1 to " +
              std::to_string(trucks_) + ": its trips take time points but are not kept");
    }
    if (state.limitReached) return;

    // Road timing needs the link's minutes too; distance timing only the km the index holds.
    std::optional<float> distanceKm;
    float durationMin = 0;
    if (schedule_.timing == Timing::road) {
      if (const Link* link = links.find(record.fromNode, record.toNode)) {
        distanceKm = link->distanceKm;
        durationMin = link->durationMin;
      }
    } else if (looked != nullptr && sameNumber(looked->fromNode, record.fromNode) &&
               sameNumber(looked->toNode, record.toNode)) {
      distanceKm = looked->distanceKm;
    } else {
      distanceKm = links.firstDistance(record.fromNode, record.toNode);
    }
    if (!distanceKm && problems_) noteTripWithoutLink(record);
    const TripSteps steps = stepsOf(record, distanceKm, durationMin);
    const TripPlace place = placeOf(steps, state.runningTimePoint);
    if (kept != 0 && place.taken > 0) {
      writeTrip(kept, *trips, record, distanceKm, steps, place, state.runningTimePoint, builder);
    }
    if (played_) {
      played_({line_, column_, kept, record.fromNode, record.toNode, record.load,
               distanceKm.has_value(), state.runningTimePoint, place.span,
               state.runningTimePoint + place.taken});
    }
    if (place.arrives) {
      state.runningTimePoint += place.taken;
    } else {
      state.runningTimePoint = timePointLimit;
      state.limitReached = true;
    }
  }

  // A truck that records name is held, even with no entry yet; its record is counted.
  [[gnu::always_inline]] TruckTrips* holdTruck(long long kept, TruckState& state,
                                               ScheduleBuilder& builder) {
    builder.hold(kept);
    // A truck's records mostly come one after the other: its trips are looked up once.
    if (kept != state.tripsTruck) {
      state.tripsOfTruck = &schedule_.trips[kept];
      state.tripsTruck = kept;
    }
    TruckTrips* trips = state.tripsOfTruck;
    ++trips->records;
    return trips;
  }

  // A trip that no link carries: to no node at all, or between two nodes no link joins.
  [[gnu::always_inline]] void noteTripWithoutLink(const TripRecord& record) const {
    const DataProblem::Kind kind =
        record.fromNode != record.toNode ? DataProblem::Kind::jump : DataProblem::Kind::other;
    if (network_.node(record.toNode) == nullptr) {
      problem("trip to node " + shortestForm(record.toNode) +
                  ", which is no node of the network: the truck waits there without a marker",
              kind);
    } else if (record.fromNode != record.toNode) {
      problem("no link leads from node " + shortestForm(record.fromNode) + " to node " +
                  shortestForm(record.toNode) + ": the truck waits one time point at node " +
                  shortestForm(record.toNode),
              kind);
    }
  }

  // A trip that drives no link takes one time point, the arrival.
  [[gnu::always_inline]] TripSteps stepsOf(const TripRecord& record,
                                           const std::optional<float>& distanceKm,
                                           float durationMin) const {
    TripSteps steps;
    if (distanceKm) {
      steps.steps = tripTimePoints(*distanceKm, durationMin, schedule_.timing);
      if (steps.steps == 0) {
        throw Failure(FailureKind::divisionByZero,
                      "the trip from node " + shortestForm(record.fromNode) + " to node " +
                          shortestForm(record.toNode) + " drives a link of " +
                          shortestForm(*distanceKm) +
                          " km, shorter than the 3 km of one time point",
                      fileName_, line_, column_);
      }
      steps.percentStep = 100.0f / static_cast<float>(steps.steps);
    }
    return steps;
  }

  // Time points up to the limit are written; reaching it ends the truck's list.
  [[gnu::always_inline]] static TripPlace placeOf(const TripSteps& steps, int runningTimePoint) {
    TripPlace place;
    // A link of negative length has no driving entries either: the arrival is all.
    place.span = steps.steps < 1 ? 1 : steps.steps;
    const int room = timePointLimit - 1 - runningTimePoint;  // time points left before it
    place.arrives = place.span <= room;
    place.taken = place.arrives ? static_cast<int>(place.span) : room;
    return place;
  }

  // The time points a trip of truck `kept` takes after `runningTimePoint`, and the
  // kilometres of a trip that arrives.
  [[gnu::always_inline]] static void writeTrip(long long kept, TruckTrips& trips,
                                               const TripRecord& record,
                                               const std::optional<float>& distanceKm,
                                               const TripSteps& steps, const TripPlace& place,
                                               int runningTimePoint, ScheduleBuilder& builder) {
    ScheduleRun run;
    run.first = static_cast<std::uint8_t>(runningTimePoint + 1);
    run.last = static_cast<std::uint8_t>(runningTimePoint + place.taken);
    run.load = record.load;
    if (place.span == 1) {
      run.currentNode = run.nextNode = record.toNode;
    } else {
      run.currentNode = record.fromNode;
      run.nextNode = record.toNode;
      run.firstStep = 1;
      run.arrives = place.arrives;
      run.value = steps.percentStep;
    }
    builder.write(kept, run);
    markHeld(trips, run.first, run.last, distanceKm ? Held::driving : Held::waiting);
    if (distanceKm && place.arrives) {
      trips.drivenKm = trips.drivenKm + *distanceKm;
      if (record.load > 0) {
        trips.loadedKm = trips.loadedKm + *distanceKm;
      } else {
        trips.emptyKm = trips.emptyKm + *distanceKm;
      }
    }
  }

  // For check: trucks the header counts that no record names, and a file that goes on
  // after its end-of-data record.
  void noteTheWhole() {
    // The trucks that trip records name are the trucks held.
    const std::size_t named = schedule_.trucks.size();
    if (static_cast<long long>(named) < trucks_) {
      problems_({fileName_, countLine_, countColumn_,
                 "the header counts " + shortestForm(schedule_.truckCount) +
                     " trucks, but trip records name only " + std::to_string(named) +
                     " of them: the others stay empty"});
    }
    const bool more = reader_.hasMoreItems();
    if (more) {
      problems_({fileName_, reader_.line(), reader_.column(),
                 "the file goes on after the end-of-data record (99): the rest is not read"});
    }
  }

  const std::string& fileName_;
  const Network& network_;
  ProgressView* const progress_;
  const DataProblems& problems_;
  const PlayedTrips& played_;
  const TimingChoice timingChoice_;
  TruckSchedule& schedule_;
  ItemReader reader_;
  ProgressLines lines_;
  long line_ = 0, column_ = 0;            // where the record or item being read begins
  long countLine_ = 0, countColumn_ = 0;  // where the truck count is
  long long trucks_ = 0;                  // the entries of the truck count
  // The part of the file being read, for a file that ends too soon.
  std::string part_ = "in the header";
};

}  // namespace

static TruckSchedule readTraffic(const std::string& fileName, const Network& network,
                                 const DataDirectory& dataDirectory, ProgressView* progress,
                                 const DataProblems& problems, TimingChoice timing,
                                 const PlayedTrips& played) {
  TruckSchedule schedule;
  TrafficReader(fileName, network, dataDirectory, progress, problems, timing, played, schedule)
      .read();
  return schedule;
}

TruckSchedule loadTraffic(const std::string& fileName, const Network& network,
                          const DataDirectory& dataDirectory, ProgressView* progress,
                          const DataProblems& problems, TimingChoice timing,
                          const PlayedTrips& played) {
  try {
    return readTraffic(fileName, network, dataDirectory, progress, problems, timing, played);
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

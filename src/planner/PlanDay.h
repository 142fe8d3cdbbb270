#pragma once

// The day a plan is made for, in the solver's terms: clocks as time points, the trucks of a
// fleet with their shifts, the due time of leaf under a freshness limit, and why a lot of
// leaf cannot be brought in by any plan at all.
//
// Time point k shows the start clock plus 5 (k - 1) minutes. A truck's first trip leaves the
// factory at a running time point whose clock is its `from` or later; its last arrival at
// the factory is at a time point whose clock is its `until` or earlier; a lot ready at clock
// r under `--max-age A` reaches the factory at a time point whose clock is r + A or earlier.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "planner/Collection.h"
#include "planner/Fleet.h"
#include "planner/PlanInstance.h"
#include "planner/Planner.h"

namespace qx {

// The first time point whose clock is `clockMin` or later (1 for a clock at or before the
// start); large clocks give large time points, never an overflow.
int timePointFrom(long long clockMin, long long startClockMin);
// The last time point whose clock is `clockMin` or earlier: 0 for a clock before the start.
int timePointUntil(double clockMin, long long startClockMin);

// The trucks of a fleet, in its order (truck number order), each numbered in the file as
// the fleet numbers it: its capacity, the time point it may leave from and the one it must
// be back by (98 at the latest).
std::vector<PlanInstance::Truck> fleetTrucks(const Fleet& fleet, long long startClockMin);

// The time point by which leaf ready at `readyClockMin` must be at the factory: 98, or
// sooner under a limit of `maxAgeMin` minutes (below 1 where even time point 1 is too late).
int dueTimePoint(long long readyClockMin, std::optional<float> maxAgeMin, long long startClockMin);

// Why leaf is left over.
enum class LeftReason {
  noRoad,         // no way from the factory to it or back, or no wait can be made there
  tooLate,        // no truck can bring it to the factory within its clocks and the day
  tooOld,         // in time for the day, but not within the freshness limit
  truckTooSmall,  // in time, but only in trucks that cannot carry it
  tooFewTrucks,   // each lot could come in alone, but the fleet cannot also bring this in
};
// The reason's key in JSON: "noRoad", "tooLate", "tooOld", "truckTooSmall", "tooFewTrucks".
std::string_view leftReasonKey(LeftReason reason);

// The factory arrival of a run of `truck` that takes `piece` alone, leaving as early as the
// truck may and waiting at the node for the leaf to be ready; its due time is not asked.
// PlanInstance::never where no way or wait makes it.
int aloneArrival(const PlanInstance& instance, std::size_t truck, const PlanInstance::Piece& piece);

// What no plan can do with a piece, if anything: the reason, and the earliest arrivals at
// the factory of a run that takes it alone (PlanInstance::never for none).
struct PieceReach {
  std::optional<LeftReason> reason;           // none: some truck can bring it in alone
  int earliest = PlanInstance::never;         // of any truck, whatever its clocks
  int earliestInShift = PlanInstance::never;  // of the trucks back in time for their clocks
};
PieceReach pieceReach(const PlanInstance& instance, const PlanInstance::Piece& piece);

// A pickup whose leaf reaches the factory older than the limit, as `stats --collection`
// pairs the pickups with the collection's leaf: the pickups of a node in time-point, then
// truck order take its leaf the earliest ready first.
struct AgeFault {
  std::size_t truck = 0;  // in the instance
  int node = 0;
  std::vector<int> pieces;  // of the pickup
};

// The pickups of `plan` whose leaf reaches the factory older than the limit, in time order,
// `collection` the leaf by node and ready clock exactly.
std::vector<AgeFault> ageFaults(const PlanInstance& instance, const DayPlan& plan,
                                const std::vector<CollectionEntry>& collection, float maxAgeMin);

// The leaf of `node` taken in ready order: each later leaf only once no pickup can bring the
// one before it in fresh, so that every pickup of it comes after those of the earlier leaf,
// as the pairing of the pickups with the collection's rows has it.
void inReadyOrder(PlanInstance& instance, int node);

// The leaf of a day for the search: per lot of the caller's (the leaf of one node and ready
// time point) the pieces one search weighs. Leaf that no plan can bring in, whatever its
// amount, is left with the reason pieceReach gives; the rest is cut by the smallest
// capacity that keeps the pieces within `mostPieces` (a larger truck takes several pieces
// of one node in one pickup), no lot into more pieces than the fleet makes pickups
// (`fleetPickups`): beyond that it is left, too few trucks. A piece that a truck cannot
// bring in alone is left with its reason.
struct DayLot {
  std::size_t place = 1;
  double amount = 0;
  int readyTimePoint = 1;
  int dueTimePoint = 98;
  long long readyClockMin = 0;
  std::size_t source = 0;
};
struct DayPieces {
  struct Left {
    std::size_t lot = 0;
    double amount = 0;
    LeftReason reason = LeftReason::tooFewTrucks;
    PieceReach reach;  // none for the leaf beyond the fleet's pickups
    bool beyondPickups = false;
  };
  std::vector<PlanInstance::Piece> pieces;
  std::vector<std::size_t> lotOfPiece;
  std::vector<Left> left;  // in the order of the lots
  // The capacity the leaf is cut by; none when even the largest makes more than mostPieces,
  // `pieceCount` then the count by the largest.
  std::optional<float> cut;
  double pieceCount = 0;
};
DayPieces dayPieces(const PlanInstance& instance, const std::vector<DayLot>& lots,
                    double mostPieces, double fleetPickups);

// The plan of a day as the search finds it, walked, and within the freshness limit as the
// check pairs the pickups with the collection's rows (the node's leaf the earliest ready
// first): where that makes leaf older than the limit, the node's leaf is planned again in
// ready order. With `solve.partial` the runs that break a limit are taken out and what is
// still too old is left; without it, `late` names the pieces on runs that break a limit
// (every piece when the walk finds none) or `tooOld` the pickups older than the limit.
struct DaySolved {
  DayPlan plan;
  TruckRuns runs;
  std::vector<int> late;
  std::vector<AgeFault> tooOld;
  bool lostPickups = false;  // a pickup too old is not where the plan put it
};
DaySolved solveDay(PlanInstance& instance, const SolveOptions& solve,
                   std::optional<float> maxAgeMin, const std::vector<CollectionEntry>& collection);

}  // namespace qx

#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace qx {

// What the solver plans, as plain numbers: places 0 to n - 1 (place 0 the factory), the time
// points and kilometres between them, the leaf to pick up and the trucks. Time points count
// as a truck's running time point does in the traffic file: it starts at 1, and a trip of T
// time points moves it on by T.
struct PlanInstance {
  // A time no plan reaches: the travel time of two places that no way joins.
  static constexpr int never = 1 << 20;

  struct Piece {
    std::size_t place = 1;
    float amount = 0;
    // The pickup's first wait may stand at this time point at the earliest.
    int readyTimePoint = 1;
    // The run that carries it reaches the factory no later than this time point.
    int dueTimePoint = 98;
    long long readyClockMin = 0;  // its ready clock, minutes since midnight, for its age
    std::size_t source = 0;       // the caller's number for the leaf it is part of
  };

  // Where and how a truck starts its day. A day starts at the factory, empty, at time point
  // 1. A truck whose day goes on from a time in it (a re-plan) starts at `startTimePoint`,
  // at `startPlace` with `startLoad` on board, due at the factory by `startDue`; away from
  // the factory, or loaded, its first run is the one under way (its stops may be none) and
  // starts there. The search itself plans only days that start at the factory: dayPlan and
  // planTrips walk every start.
  struct Truck {
    float capacity = 0;
    int leaveFrom = 1;   // its first trip starts at this running time point at the earliest
    int returnBy = 98;   // its last arrival at the factory is no later
    int fileNumber = 0;  // its number in the traffic file; 0: in the order of the used trucks
    std::size_t startPlace = 0;
    int startTimePoint = 1;
    float startLoad = 0;
    int startDue = 98;

    // The first run is under way: it starts away from the factory or loaded.
    bool underWay() const { return startPlace != 0 || startLoad > 0; }
  };

  std::size_t placeCount = 0;
  std::vector<int> timePoints;      // placeCount x placeCount, row by row; `never` where no way
  std::vector<float> km;            // placeCount x placeCount
  std::vector<int> waitTimePoints;  // per place: the time points of one wait
  std::vector<float> waitKm;        // per place: the km one wait drives
  std::vector<double> x, y;         // per place, optional: where it lies, for neighbourhoods
  int pickupWaits = 1;              // waits of one pickup: the last takes the load on
  std::vector<Piece> pieces;
  std::vector<Truck> trucks;
  // False for a problem without a clock (a capacitated routing benchmark): no day, no waits,
  // no ready or due times; only the capacity and the kilometres count.
  bool timed = true;
  long long startClockMin = 450;  // the clock of time point 1
  int minutesPerTimePoint = 5;

  int travel(std::size_t from, std::size_t to) const { return timePoints[from * placeCount + to]; }
  float distance(std::size_t from, std::size_t to) const { return km[from * placeCount + to]; }
  // The time points and km of one pickup at a place: its waits.
  int pickupTimePoints(std::size_t place) const { return pickupWaits * waitTimePoints[place]; }
  float pickupKm(std::size_t place) const {
    return static_cast<float>(pickupWaits) * waitKm[place];
  }
};

}  // namespace qx

#pragma once

// The viewer's time: the time point shown, and playing the day on from it at a speed of 1,
// 2, 4, 8 or 16 time points a second of the host's clock. While playing, the markers glide:
// `phase` says how far on towards the next time point they are.

#include <string>

#include "traffic/TruckSchedule.h"

namespace qx {

class ViewerClock {
 public:
  static constexpr int lastTimePoint = TruckSchedule::timePoints;

  // `startClockMin`: the clock of time point 1 in minutes; `timePoint`: the one shown first.
  ViewerClock(long long startClockMin, int timePoint);

  int timePoint() const { return timePoint_; }
  double phase() const { return phase_; }
  bool playing() const { return playing_; }
  int speed() const { return speed_; }

  // Shows time point k (kept within 1 to 100), paused.
  void goTo(int k);
  // Plays on from the time point shown (from 1 again when at 100), starting at `nowS`.
  void play(double nowS);
  // Every marker then stands where its time point puts it.
  void pause();
  // While playing: moves time on to the host's clock `nowS`, pausing at time point 100.
  // False when not playing (nothing moved).
  bool advanceTo(double nowS);
  // One step up or down the speeds at `nowS`: time played so far stays played. False at the
  // fastest or the slowest.
  bool faster(double nowS);
  bool slower(double nowS);

  // The clock of time point k as HH.MM.
  std::string clockText(int k) const;

 private:
  void setSpeed(int speed, double nowS);

  long long startClock_;
  int timePoint_;
  double phase_ = 0;
  bool playing_ = false;
  int speed_ = 2;
  double anchorClock_ = 0;  // playing: the host's clock and the time when it last started
  double anchorTime_ = 1;
};

}  // namespace qx

#pragma once

#include "host/Host.h"

namespace qx {

// A host for drawing that nobody watches: no keys (any wait for one ends the program, as
// Break does), no sound, and a clock that stands still.
class NullHost : public Host {
 public:
  KeyEvent takeKey(const Display&, int) override { return KeyEvent::breakKey(); }
  void queueTone(double, double) override {}
  double clockSeconds() override { return 0; }
  void waitUntil(const Display&, double) override {}
  void finish(const Display&) override {}
};

}  // namespace qx

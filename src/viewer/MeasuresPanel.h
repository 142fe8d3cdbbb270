#pragma once

// The viewer's measures panel, shown in place of the truck list: the plan's totals, the
// selected truck's figures, and the warnings from the time point shown on. The measures are
// worked out once, when the panel is first wanted.

#include <string>
#include <vector>

#include "network/Network.h"
#include "traffic/PlanMeasures.h"
#include "traffic/TruckSchedule.h"

namespace qx {

struct PanelLine {
  std::string text;  // code page 437, at most the panel's width
  int colour = 7;
};

class MeasuresPanel {
 public:
  MeasuresPanel(const Network& network, const TruckSchedule& schedule);

  // The panel's `rows` lines of `width` characters at time point `timePoint`, with the
  // figures of truck `selected` (0: none).
  std::vector<PanelLine> lines(long long selected, int timePoint, std::size_t rows,
                               std::size_t width) const;
  const PlanMeasures& measures() const { return measures_; }

 private:
  PlanMeasures measures_;
  std::vector<std::size_t> byTime_;  // the warnings' indices in time-point order
};

}  // namespace qx

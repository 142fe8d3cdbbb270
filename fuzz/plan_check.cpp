// A plan checked against its limits over AFRICA: a collection CSV, a line "@@TRAFFIC@@", a
// traffic file; the first byte sets the capacity, the age limit and a fleet of trucks 1 to 12.
// Every finding must name a place within the files and a time point of the day.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "AfricaNetwork.h"
#include "FuzzSupport.h"
#include "base/Failure.h"
#include "network/NetworkLoader.h"
#include "planner/PlanCheck.h"
#include "traffic/TrafficLoader.h"

using qx::fuzz::africa;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::string_view separator = "\n@@TRAFFIC@@\n";
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::string_view input = qx::fuzz::asText(data + 1, size - 1);
  const std::size_t split = input.find(separator);
  if (split == std::string_view::npos) return 0;
  const std::string_view traffic = input.substr(split + separator.size());
  qx::fuzz::writeScratchFile("PLAN.TRA", traffic);

  const qx::Network& network = africa();
  qx::PlanLimits limits;
  limits.collectionFile = "C.CSV";
  try {
    limits.collection = qx::parseCollection(input.substr(0, split), network);
  } catch (const qx::CsvError&) {
    return 0;
  }
  if (flags & 1) limits.capacity = static_cast<float>(flags >> 2) * 25;
  if (flags & 2) limits.maxAgeMin = static_cast<float>(flags >> 3) * 10;
  if (flags & 0x80) {
    qx::Fleet fleet;
    for (int truck = 1; truck <= 12; ++truck) {
      fleet.trucks.push_back({truck, truck, 300.0f + static_cast<float>(truck) * 25,
                              450 + 5 * (flags & 0x1c), 600 + 10 * truck});
    }
    limits.fleet = fleet;
    limits.fleetFile = "F.CSV";
  }
  // A line ends at LF, CR LF or a CR of its own.
  long long lines = 1;
  for (char c : traffic) lines += c == '\n' || c == '\r';
  auto inFile = [&](const qx::BrokenLimit& broken) {
    const bool collection = broken.file == "C.CSV";
    if (!collection && broken.file != "plan.tra") return false;
    if (broken.line < 0 || broken.line > (collection ? 1 + static_cast<long long>(split) : lines)) {
      return false;
    }
    return broken.timePoint >= 0 && broken.timePoint <= qx::TruckSchedule::timePoints &&
           !broken.message.empty();
  };
  qx::PlanCheck check(network, limits, "plan.tra", [&](const qx::BrokenLimit& broken) {
    if (!inFile(broken)) std::abort();
  });
  try {
    const qx::TruckSchedule schedule =
        qx::loadTraffic("plan.tra", network, qx::DataDirectory(qx::fuzz::scratchDirectory()),
                        nullptr, {}, qx::TimingChoice::asDescribed, check.recorder());
    check.finish(schedule);
  } catch (const qx::Failure&) {
  }
  return 0;
}

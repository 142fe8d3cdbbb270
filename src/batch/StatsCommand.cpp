#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "base/FailureLine.h"
#include "base/Json.h"
#include "base/Printable.h"
#include "batch/Batch.h"
#include "batch/MeasuresJson.h"
#include "batch/MeasuresText.h"
#include "batch/OutputBuffer.h"
#include "files/DataDirectory.h"
#include "planner/CsvTable.h"
#include "planner/PlanCheck.h"
#include "traffic/PlanMeasures.h"
#include "traffic/Region.h"
#include "traffic/TrafficLoader.h"

namespace qx {
namespace {

struct MeasuredPlan {
  std::string file;
  PlanMeasures measures;
};

void writeText(std::ostream& out, const std::vector<MeasuredPlan>& plans) {
  std::vector<NamedMeasures> named;
  for (std::size_t p = 0; p < plans.size(); ++p) {
    if (p > 0) out << '\n';
    writeMeasuresSummary(out, plans[p].measures,
                         "plan " + std::to_string(p + 1) + ": " + printable(plans[p].file));
    writeMeasuresTrucks(out, plans[p].measures);
    writeMeasuresWarnings(out, plans[p].measures);
    named.emplace_back(printable(plans[p].file), &plans[p].measures);
  }
  if (plans.size() >= 2) {
    out << '\n';
    writeMeasuresComparison(out, named);
  }
}

void writeJson(std::ostream& stream, const std::string& netFile,
               const std::vector<MeasuredPlan>& plans) {
  {
    OutputBuffer out(stream);
    out << "{\"network\":" << jsonText(netFile) << ",\"plans\":[";
  }
  for (std::size_t p = 0; p < plans.size(); ++p) {
    if (p > 0) stream << ',';
    writePlanMeasuresJson(stream, plans[p].measures, plans[p].file);
  }
  stream << "]}\n";
}

// How many of the limits the plan breaks are truck n's.
long long brokenLimitsOf(const PlanMeasures& plan, long long truck) {
  if (!plan.brokenLimits) return 0;
  return std::count_if(plan.brokenLimits->begin(), plan.brokenLimits->end(),
                       [&](const BrokenLimit& broken) { return broken.truck == truck; });
}

void writeCsv(std::ostream& stream, const std::vector<MeasuredPlan>& plans, bool collection) {
  OutputBuffer out(stream);
  // The added columns go at the end, so that scripts reading by position are not disturbed.
  out << "plan,truck,trips,drivenKm,loadedKm,emptyKm,driving,standing,idle,empty,deliveries,"
         "collected,delivered,maxLoad,firstDelivery,lastDelivery,undelivered,leafAgeMeanMin,"
         "leafAgeMaxMin"
      << (collection ? ",ageSinceReadyMeanMin,ageSinceReadyMaxMin,brokenLimits" : "") << '\n';
  for (std::size_t p = 0; p < plans.size(); ++p) {
    for (const TruckMeasures& t : plans[p].measures.perTruck) {
      out.whole(static_cast<long long>(p) + 1) << ',';
      out.whole(t.truck) << ',';
      out.whole(t.trips) << ',';
      out.number(t.drivenKm) << ',';
      out.number(t.loadedKm) << ',';
      out.number(t.emptyKm) << ',';
      out.whole(t.timePoints.driving) << ',';
      out.whole(t.timePoints.standing) << ',';
      out.whole(t.timePoints.idle) << ',';
      out.whole(t.timePoints.empty) << ',';
      out.whole(t.deliveries) << ',';
      out.number(t.collected) << ',';
      out.number(t.delivered) << ',';
      out.number(t.maxLoad) << ',';
      if (t.firstDelivery != 0) out.whole(t.firstDelivery);
      out << ',';
      if (t.lastDelivery != 0) out.whole(t.lastDelivery);
      out << ',';
      out.number(t.undelivered) << ',';
      if (t.leafAgeMin) out.number(t.leafAgeMin->mean);
      out << ',';
      if (t.leafAgeMin) out.number(t.leafAgeMin->max);
      if (collection) {
        out << ',';
        if (t.ageSinceReadyMin) out.number(t.ageSinceReadyMin->mean);
        out << ',';
        if (t.ageSinceReadyMin) out.number(t.ageSinceReadyMin->max);
        out << ',';
        out.whole(brokenLimitsOf(plans[p].measures, t.truck));
      }
      out << '\n';
      out.flushIfFull();
    }
  }
}

}  // namespace

int runStatsCommand(const std::string& netFile, const std::vector<std::string>& traFiles,
                    std::ostream& out, std::ostream& err, const StatsOptions& options) {
  LoadedRegion region;
  if (!loadRegion(netFile, nullptr, region, err)) return 1;
  std::optional<PlanLimits> limits;
  if (!options.limits.collectionFile.empty()) {
    try {
      limits = readPlanLimits(options.limits, region.network, netFile);
    } catch (const LimitsFileError& failure) {
      err << "qxrun: " << printable(csvErrorText(failure.file, failure.error)) << '\n';
      return 1;
    }
    for (const std::string& warning :
         {ignoredColumnsWarning(limits->collectionFile, limits->collectionNotes),
          limits->fleet ? ignoredColumnsWarning(limits->fleetFile, *limits->fleet) : ""}) {
      if (!warning.empty()) err << "qxrun: " << printable(warning) << '\n';
    }
  }
  // Every plan is loaded and measured before anything is written, so that a file that does
  // not load leaves standard output empty. Only the measures are kept, not the schedules.
  std::vector<MeasuredPlan> plans;
  const DataDirectory directory(".");
  for (const std::string& traFile : traFiles) {
    try {
      if (limits) {
        std::vector<BrokenLimit> broken;
        PlanCheck check(region.network, *limits, traFile,
                        [&](const BrokenLimit& each) { broken.push_back(each); });
        const TruckSchedule schedule = loadTraffic(traFile, region.network, directory, nullptr, {},
                                                   options.timing, check.recorder());
        plans.push_back({traFile, {}});
        check.finish(schedule, &plans.back().measures);
        plans.back().measures.brokenLimits = std::move(broken);
      } else {
        const TruckSchedule schedule =
            loadTraffic(traFile, region.network, directory, nullptr, {}, options.timing);
        plans.push_back({traFile, measurePlan(region.network, schedule)});
      }
    } catch (const Failure& failure) {
      printFailure(err, failure, traFile);
      return 1;
    }
  }
  switch (options.format) {
    case StatsOptions::Format::text:
      writeText(out, plans);
      break;
    case StatsOptions::Format::json:
      writeJson(out, netFile, plans);
      break;
    case StatsOptions::Format::csv:
      writeCsv(out, plans, limits.has_value());
      // The rows have no room for what a limit broken says: it goes beside them.
      for (const MeasuredPlan& plan : plans) {
        if (!plan.measures.brokenLimits) continue;
        for (const BrokenLimit& broken : *plan.measures.brokenLimits) {
          err << "qxrun: " << printable(brokenLimitText(broken, "warning")) << '\n';
        }
      }
      break;
  }
  out.flush();
  return out ? 0 : 1;
}

}  // namespace qx

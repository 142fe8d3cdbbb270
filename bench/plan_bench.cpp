// planbench: how good and how quick the planner is.
//
//   planbench --vrplib FILE.vrp (--seconds S | --steps N) [--sol OUT.sol] [--seed N]
//     solves a capacitated routing problem of the literature's benchmark (VRPLIB) on one
//     core and prints the cost found on its last line; --sol writes the solution in the
//     CVRPLIB form.
//   planbench GENREGION DATADIR
//     plans each small day of the tests' oracle cases for the finish and for km and sets the
//     plans beside the optima that the exact model (CBC) proves, then times the whole
//     `qxrun plan` of the bundled AFRICA leaf and of 1,000 nodes of a generated region, and
//     the table of ways and the whole plan of the largest case the planner takes: 2,499
//     pickup nodes all over a generated region of 500,000 nodes and 1,000,000 links.
//
// A benchmark, not a test: it reports, and fails only when it cannot run.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OracleCases.h"
#include "PlanOracle.h"
#include "batch/Batch.h"
#include "files/DataDirectory.h"
#include "network/NetworkLoader.h"
#include "planner/Planner.h"
#include "planner/RoadTimes.h"
#include "planner/VrpLib.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int vrplib(int argc, char** argv) {
  std::string file, sol;
  double seconds = 0;
  long long steps = 0;
  std::uint64_t seed = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--vrplib") file = argv[i + 1];
    if (option == "--seconds") seconds = std::atof(argv[i + 1]);
    if (option == "--steps") steps = std::atoll(argv[i + 1]);
    if (option == "--sol") sol = argv[i + 1];
    if (option == "--seed") seed = std::strtoull(argv[i + 1], nullptr, 10);
  }
  if (file.empty() || (seconds <= 0 && steps <= 0)) {
    std::fprintf(stderr,
                 "usage: planbench --vrplib FILE.vrp (--seconds S | --steps N) [--sol OUT]\n");
    return 2;
  }
  qx::VrpLibProblem problem;
  try {
    problem = qx::readVrpLib(file);
  } catch (const qx::VrpLibError& error) {
    std::fprintf(stderr, "planbench: %s: %s\n", file.c_str(), error.what());
    return 1;
  }
  const auto start = Clock::now();
  qx::SolveOptions options;
  options.objective = qx::PlanObjective::km;
  options.seconds = seconds;
  options.steps = steps;
  options.seed = seed;
  const qx::SolveResult result = qx::solvePlan(problem.instance, options);
  const double took = secondsSince(start);
  std::vector<std::vector<int>> runs;
  for (const auto& truck : result.runs) runs.insert(runs.end(), truck.begin(), truck.end());
  const auto cost = std::llround(result.quality.km);
  std::printf("%s: %zu customers, %zu routes, %s, %.1f s\n", problem.name.c_str(),
              problem.instance.pieces.size(), runs.size(),
              result.quality.feasible ? "feasible" : "NOT FEASIBLE", took);
  for (const qx::MoveCount& move : result.moves) {
    if (move.tries > 0) {
      std::printf("  %-18s %11lld tries %11lld taken %11lld gains\n", move.name.c_str(), move.tries,
                  move.accepted, move.gains);
    }
  }
  if (!sol.empty()) {
    std::ofstream out(sol);
    out << qx::vrpLibSolution(problem, runs, cost);
  }
  std::printf("%lld\n", cost);
  return result.quality.feasible ? 0 : 1;
}

void oracleTable(const std::string& generator, const fs::path& data, const fs::path& scratch) {
  std::printf("The planner beside the exact model (CBC) on the small days of the tests:\n\n");
  std::printf(
      "| day | pickups | trucks | finish | proven | km plan | least km | gap %% | seconds |\n");
  std::printf("| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
  for (const qx::test::OracleCase& c : qx::test::oracleCases()) {
    const qx::Network network = qx::test::oracleNetwork(c, data, scratch, generator);
    const int fleet = c.trucks > 0 ? c.trucks : qx::mostPlanTrucks;
    const qx::test::RegionCase day(network, c.leaf, fleet, c.capacity);
    qx::SolveOptions options;
    options.fewestTrucks = c.trucks == 0;
    auto start = Clock::now();
    const qx::SolveResult finish = qx::solvePlan(day.instance, options);
    options.objective = qx::PlanObjective::km;
    const qx::SolveResult km = qx::solvePlan(day.instance, options);
    const double took = secondsSince(start);
    const int trucks = finish.quality.trucksUsed;
    const qx::test::OracleResult sooner =
        qx::test::oracleLeastKm(day.instance, trucks, finish.quality.finish - 1);
    const qx::test::OracleResult least =
        qx::test::oracleLeastKm(day.instance, km.quality.trucksUsed, qx::lastPlanTimePoint);
    std::string proven = sooner.proven ? (sooner.feasible ? "no: sooner exists" : "optimal") : "?";
    if (c.trucks == 0 && trucks > 1) {
      const qx::test::OracleResult fewer =
          qx::test::oracleLeastKm(day.instance, trucks - 1, qx::lastPlanTimePoint);
      proven += fewer.proven && !fewer.feasible ? ", fewest trucks" : ", trucks ?";
    }
    std::printf("| %s | %zu | %d%s | %d | %s | %.1f | %.1f | %.2f | %.2f |\n", c.name.c_str(),
                c.leaf.size(), trucks, c.trucks == 0 ? " (fewest)" : "", finish.quality.finish,
                proven.c_str(), km.quality.km, least.km,
                least.feasible ? std::fabs(100 * (km.quality.km - least.km) / least.km) < 0.005
                                     ? 0.0
                                     : 100 * (km.quality.km - least.km) / least.km
                               : 0.0,
                took);
  }
  std::printf("\n");
}

void commandTimes(const std::string& generator, const fs::path& data, const fs::path& scratch) {
  struct Case {
    std::string name, netFile, csv;
    int trucks;
    float capacity;
  };
  std::vector<Case> cases{{"AFRICA, 12 trucks", (data / "AFRICA.NET").string(),
                           (data / "AFRICA.CSV").string(), 12, 600},
                          {"AFRICA, fewest trucks", (data / "AFRICA.NET").string(),
                           (data / "AFRICA.CSV").string(), 0, 600}};
  const std::string command =
      "'" + generator + "' --seed 5 --nodes 1000 --links 10000 --trucks 1 --name LARGE --out '" +
      scratch.string() + "'";
  if (std::system(command.c_str()) == 0) {
    std::ofstream csv(scratch / "LARGE.CSV");
    csv << "node,amount\n";
    for (int node = 1; node <= 1000; ++node) {
      if (node != 10) csv << node << ',' << 20 + (node * 37) % 80 << '\n';
    }
    cases.push_back({"1,000 nodes of 10,000 links, 60 trucks", (scratch / "LARGE.NET").string(),
                     (scratch / "LARGE.CSV").string(), 60, 1000});
  }
  std::printf("The whole qxrun plan (loading, ways, search, the file written and read back):\n\n");
  std::printf(
      "| case | objective | trucks | finish | km | seconds |\n| --- | --- | --- | --- | --- | --- "
      "|\n");
  for (const Case& c : cases) {
    for (const qx::PlanObjective objective : {qx::PlanObjective::finish, qx::PlanObjective::km}) {
      qx::PlanOptions options;
      options.netFile = c.netFile;
      options.collectionFile = c.csv;
      options.outFile = (scratch / "OUT.TRA").string();
      options.capacity = c.capacity;
      options.trucks = c.trucks;
      options.objective = objective;
      options.json = true;
      std::ostringstream out, err;
      const auto start = Clock::now();
      const int status = qx::runPlanCommand(options, out, err);
      const double took = secondsSince(start);
      const std::string json = out.str();
      auto field = [&](const std::string& key) {
        const auto at = json.find("\"" + key + "\":");
        return at == std::string::npos ? std::string("?")
                                       : json.substr(at + key.size() + 3,
                                                     json.find_first_of(",}", at + key.size() + 3) -
                                                         (at + key.size() + 3));
      };
      const auto finishAt = json.find("\"finish\":{\"timePoint\":");
      const std::string finish =
          finishAt == std::string::npos
              ? "?"
              : json.substr(finishAt + 22, json.find(',', finishAt + 22) - finishAt - 22);
      std::printf(
          "| %s | %s | %s | %s | %s | %.2f |%s\n", c.name.c_str(),
          qx::objectiveName(objective).c_str(), field("trucks").c_str(), finish.c_str(),
          field("drivenKm").c_str(), took,
          status == 0 ? "" : (" exit " + std::to_string(status) + ": " + err.str()).c_str());
    }
  }
}

// The largest case: the table of ways on one core and on the cores it takes by default, then
// the whole `qxrun plan` in a process of its own, for its peak memory.
void largestRegion(const std::string& generator, const fs::path& scratch) {
  const std::string command = "'" + generator +
                              "' --seed 14 --nodes 500000 --links 1000000 --trucks 1 --name HUGE "
                              "--out '" +
                              scratch.string() + "'";
  if (std::system(command.c_str()) != 0) return;
  std::vector<int> places{qx::RoadTimes::factory};
  {
    std::ofstream csv(scratch / "HUGE.CSV");
    csv << "node,amount\n";
    for (int k = 1; k <= 2499; ++k) {
      const int node = k * 200 - 37;
      csv << node << ',' << 5 + node % 20 << '\n';
      places.push_back(node);
    }
  }
  // The whole plan first, in a process of its own that holds nothing else yet.
  std::fflush(stdout);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    qx::PlanOptions options;
    options.netFile = (scratch / "HUGE.NET").string();
    options.collectionFile = (scratch / "HUGE.CSV").string();
    options.outFile = (scratch / "HUGE-PLAN.TRA").string();
    options.capacity = 2000;
    options.json = true;
    std::ostringstream out, err;
    _exit(qx::runPlanCommand(options, out, err));
  }
  int status = -1;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return;
  const double took = secondsSince(start);
  double oneCore = 0, cores = 0;
  int coreCount = 0;
  {
    qx::Network network;
    qx::loadNetwork("HUGE.NET", network, qx::DataDirectory(scratch), nullptr);
    // Every link of the region is drivable under distance timing (3 km or more).
    coreCount = qx::RoadTimes::defaultCores(places.size(), network.links.size());
    auto tableStart = Clock::now();
    { const qx::RoadTimes roads(network, places, qx::Timing::distance, 1); }
    oneCore = secondsSince(tableStart);
    tableStart = Clock::now();
    { const qx::RoadTimes roads(network, places, qx::Timing::distance); }
    cores = secondsSince(tableStart);
  }
  std::printf(
      "The largest case: 2,499 pickup nodes on a generated region of 500,000 nodes and "
      "1,000,000 links:\n\n"
      "| table, one core | table, %d cores (the default) | whole plan | outcome | peak memory "
      "|\n| --- | --- | --- | --- | --- |\n",
      coreCount);
  // No plan can take on leaf at 2,499 nodes all over such a region within one day: the
  // command ends naming the leaf left over, as a user would see it.
  const char* outcome = !WIFEXITED(status)         ? "did not end"
                        : WEXITSTATUS(status) == 0 ? "a plan written"
                        : WEXITSTATUS(status) == 1 ? "leaf left over"
                                                   : "failed";
  std::printf("| %.1f s | %.1f s | %.1f s | %s | %.0f MiB |\n\n", oneCore, cores, took, outcome,
              static_cast<double>(usage.ru_maxrss) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--vrplib") == 0) return vrplib(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: planbench GENREGION DATADIR | planbench --vrplib FILE ...\n");
    return 2;
  }
  const fs::path scratch =
      fs::temp_directory_path() / ("qxrun-planbench-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  oracleTable(argv[1], argv[2], scratch);
  commandTimes(argv[1], argv[2], scratch);
  largestRegion(argv[1], scratch);
  fs::remove_all(scratch);
  return 0;
}

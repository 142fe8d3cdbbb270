#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/TextConsole.h"
#include "files/DataDirectory.h"
#include "network/Network.h"
#include "traffic/TruckSchedule.h"

namespace qx {

// One selectable region.
struct DataSet {
  std::string label;  // 20 characters as shown
  std::string networkFileName;
  std::string trafficFileName;
};

// Values set once at start-up and never again.
struct StartUpValues {
  static constexpr int timePoints = 100;
};

// The program: title screen, region choice, loading, the options menu and the one
// recovery from failures. Owns the current data set, network and schedule.
class Program {
 public:
  // `samples`, when given, holds the files of the regions 1 and 2 for when `dataDirectory`
  // holds neither of them.
  Program(TextConsole& console, DataDirectory dataDirectory,
          std::optional<DataDirectory> samples = std::nullopt);

  // Runs until the program ends by one of its own ways (answer 4, the same-file guard,
  // the menu's exit, Break). Does not tell the host: the caller does.
  void run();

  void showTitleScreen();
  // The chosen data set after its files line, or nullopt for the answer 4.
  std::optional<DataSet> chooseDataSet();
  void runOptionsMenu();
  void recoverFromFailure();

  // Every failure of the run that reached the error report, in order, as failureText
  // gives it (UTF-8).
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  void showMenu();
  void displayTraffic();

  TextConsole& console_;
  DataDirectory dataDirectory_;
  std::optional<DataDirectory> samples_;
  DataSet dataSet_;
  Network network_;
  TruckSchedule schedule_;
  std::vector<std::string> failures_;
};

}  // namespace qx

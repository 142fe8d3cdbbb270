#pragma once

#include <optional>
#include <string>

#include "console/TextConsole.h"
#include "host/DataDirectory.h"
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
  Program(TextConsole& console, DataDirectory dataDirectory);

  // Runs until the program ends by one of its own ways (answer 4, the same-file guard,
  // the menu's exit, Break). Does not tell the host: the caller does.
  void run();

  void showTitleScreen();
  // The chosen data set after its files line, or nullopt for the answer 4.
  std::optional<DataSet> chooseDataSet();
  void runOptionsMenu();
  void recoverFromFailure();

 private:
  void showMenu();
  void displayTraffic();

  TextConsole& console_;
  DataDirectory dataDirectory_;
  DataSet dataSet_;
  Network network_;
  TruckSchedule schedule_;
};

}  // namespace qx

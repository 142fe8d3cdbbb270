#include "app/OptionValues.h"

#include <cstddef>
#include <exception>
#include <vector>

#include "app/Usage.h"
#include "base/Rounding.h"

namespace qx {

int wholeNumberOption(const std::string& name, const std::string& text, int low, int high) {
  try {
    std::size_t used = 0;
    int value = std::stoi(text, &used);
    if (used == text.size() && value >= low && value <= high) return value;
  } catch (const std::exception&) {
  }
  throw UsageError{name + " takes a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high)};
}

float numberOption(const std::string& name, const std::string& text, float low, float high) {
  try {
    std::size_t used = 0;
    const float value = std::stof(text, &used);
    if (used == text.size() && value >= low && value <= high) return value;
  } catch (const std::exception&) {
  }
  throw UsageError{name + " takes a number from " + shortestForm(low) + " to " +
                   shortestForm(high)};
}

std::string choiceOption(const Arguments& arguments, std::string_view command,
                         std::string_view name) {
  const CommandHelp* help = command.empty() ? &commandHelps().front() : findCommandHelp(command);
  std::vector<std::string> allowed;
  for (const OptionHelp& option : help->options) {
    if (optionName(option) != name) continue;
    allowed.assign(option.choices.begin(), option.choices.end());
  }
  std::string value = arguments.value(name, allowed.front());
  for (const std::string& choice : allowed) {
    if (value == choice) return value;
  }
  std::string list;
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == allowed.size() ? " or " : ", ") + allowed[i];
  }
  throw UsageError{std::string(name) + " takes " + list};
}

TimingChoice timingOption(const Arguments& arguments, std::string_view command) {
  if (!arguments.has("--timing")) return TimingChoice::asDescribed;
  return choiceOption(arguments, command, "--timing") == "road" ? TimingChoice::road
                                                                : TimingChoice::distance;
}

std::optional<EarthPlacement> placementOption(const Arguments& arguments) {
  if (!arguments.has("--origin")) return std::nullopt;
  const auto lonLat = parseLonLat(arguments.value("--origin"));
  if (!lonLat) {
    throw UsageError{
        "--origin takes LON,LAT in degrees (longitude -180 to 180, latitude -89 to 89)"};
  }
  EarthPlacement placement;
  placement.originLon = lonLat->first;
  placement.originLat = lonLat->second;
  if (arguments.has("--km-per-unit")) {
    placement.kmPerUnit =
        numberOption("--km-per-unit", arguments.value("--km-per-unit"), 0.001f, 100);
  }
  return placement;
}

}  // namespace qx

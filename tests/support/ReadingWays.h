// The ways an item reader reads a file, and what it gives each way, for the tests and the fuzz
// target that hold the ways to the same items, places, findings and failures.

#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "files/ItemReader.h"

namespace qx::test {

// The plainest way, each item read on its own: the reference of the others.
inline ItemReader::Way itemByItem() {
  ItemReader::Way way;
  way.plainAhead = false;
  way.otherCores = false;
  return way;
}

// Plain items read ahead in runs, on this core alone.
inline ItemReader::Way plainRunsAhead() {
  ItemReader::Way way;
  way.otherCores = false;
  return way;
}

// Blocks of `blockSize` bytes read on other cores, whatever the file's size.
inline ItemReader::Way blocksOnOtherCores(std::size_t blockSize) {
  ItemReader::Way way;
  way.otherCoresFrom = 0;
  way.blockSize = blockSize;
  return way;
}

// Everything a reader that reads `name` in `directory` the way `way` gives when asked for up
// to `most` items, a text where `kinds` (repeated) holds a T and a number elsewhere: each
// value's bits or text, whether a word, and the place after it; the findings; the failure
// that ends the reading, or whether more items follow and where the reading then stands.
inline std::vector<std::string> readingTrace(const DataDirectory& directory,
                                             const std::string& name, const ItemReader::Way& way,
                                             const std::string& kinds, std::size_t most) {
  std::vector<std::string> trace;
  ItemReader reader(directory);
  reader.setWay(way);
  reader.reportNumbersTo([&](const DataProblem& problem) {
    trace.push_back("finding " + std::to_string(problem.line) + ":" +
                    std::to_string(problem.column) + " " + problem.message);
  });
  try {
    reader.openForReading(name);
    for (std::size_t item = 0; item < most; ++item) {
      std::string step;
      if (!kinds.empty() && kinds[item % kinds.size()] == 'T') {
        step = "text \"" + reader.readText() + "\"";
      } else {
        step = "number " + std::to_string(std::bit_cast<std::uint32_t>(reader.readNumber())) +
               (reader.lastNumberWasWord() ? " word" : "");
      }
      trace.push_back(step + " then " + std::to_string(reader.line()) + ":" +
                      std::to_string(reader.column()));
    }
    const bool more = reader.hasMoreItems();
    trace.push_back(std::string(more ? "more" : "no more") + " at " +
                    std::to_string(reader.line()) + ":" + std::to_string(reader.column()));
  } catch (const Failure& failure) {
    trace.push_back("failure " + std::to_string(static_cast<int>(failure.kind())) + " " +
                    std::to_string(failure.line()) + ":" + std::to_string(failure.column()) + " " +
                    failure.what());
  }
  trace.push_back(reader.isOpen() ? "open" : "closed");
  return trace;
}

}  // namespace qx::test

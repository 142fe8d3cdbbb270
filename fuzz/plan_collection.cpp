// `qxrun plan` on any collection CSV over the AFRICA network: the first byte chooses the
// capacity, the second the trucks (0: as few as can) and, beyond 14, the options of a real
// day (--partial, a --max-age, 15 minutes' loading); the rest is the CSV. Whatever the bytes,
// the command ends with status 0 or, with --partial, 3 (and a file that it has read back,
// measured and checked itself, and at most one warning) or with one failure line and no file.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "batch/Batch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  qx::PlanOptions options;
  options.netFile = QXRUN_SOURCE_DIR "/data/AFRICA.NET";
  options.collectionFile =
      qx::fuzz::writeScratchFile("LEAF.CSV", qx::fuzz::asText(data + 2, size - 2));
  options.outFile = qx::fuzz::scratchDirectory() + "/PLAN.TRA";
  options.capacity = static_cast<float>(50 * (1 + data[0] % 20));
  options.trucks = data[1] % 14;
  const int day = data[1] / 14;
  options.partial = (day & 1) != 0;
  if ((day & 6) != 0) options.maxAgeMin = 60.0f * static_cast<float>((day & 6) >> 1);
  if ((day & 8) != 0) options.loadMinutes = 15;
  options.iterations = 1000;  // a short search: the paths matter here, not the quality
  std::filesystem::remove(options.outFile);
  std::ostringstream out, err;
  const int status = qx::runPlanCommand(options, out, err);
  const bool written = std::filesystem::exists(options.outFile);
  // A plan may come with one warning (columns that are not read), and nothing else.
  const std::string warning = err.str();
  const bool warned =
      warning.find(": warning: ") != std::string::npos && warning.find('\n') == warning.size() - 1;
  const bool planned = status == 0 || (status == 3 && options.partial);
  if (planned && (!written || out.str().empty() || !(warning.empty() || warned))) {
    __builtin_trap();
  }
  if (!planned) {
    const std::string line = err.str();
    if (written || !out.str().empty() || line.empty() || line.find('\n') != line.size() - 1) {
      __builtin_trap();
    }
  }
  return 0;
}

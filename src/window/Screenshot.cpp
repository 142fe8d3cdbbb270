/*
 * Names a PNG after the local time, looks for a name not yet taken, writes the picture and turns
 * the outcome into a short note.
 */
#include "window/Screenshot.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "base/Printable.h"
#include "image/PngFile.h"

namespace qx {

std::string saveScreenshot(const IndexedImage& image) {
  // Without pixels no file is written, nothing is reported and the note is empty.
  if (image.pixels.empty()) return {};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  if (std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local) == 0) return {};
  std::string name = std::string("qxrun-") + stamp + ".png";
  std::error_code error;
  // Tries the plain name, then -2, -3 and so on up to -999; an error in exists() gives false and
  // ends the search.
  for (int number = 2; std::filesystem::exists(name, error) && number < 1000; ++number) {
    name = std::string("qxrun-") + stamp + "-" + std::to_string(number) + ".png";
  }
  try {
    writePng(name, image);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "qxrun: cannot save the screen: %s\n", printable(failure.what()).c_str());
    return "cannot save the screen";
  }
  std::fprintf(stderr, "qxrun: saved the screen as %s\n", name.c_str());
  return "saved " + name;
}

}  // namespace qx

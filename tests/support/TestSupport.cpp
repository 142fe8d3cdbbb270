#include "TestSupport.h"

#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "base/CodePage437.h"
#include "console/TextConsole.h"
#include "headless/HeadlessHost.h"
#include "headless/KeyScript.h"
#include "program/Program.h"

namespace qx::test {
namespace {

std::vector<std::string> stringArray(const std::string& json, const std::string& key) {
  std::vector<std::string> out;
  std::size_t at = json.find("\"" + key + "\":[");
  if (at == std::string::npos) return out;
  at = json.find('[', at) + 1;
  std::size_t end = json.find(']', at);
  std::regex item("\"([0-9a-f]*)\"");
  std::string part = json.substr(at, end - at);
  for (std::sregex_iterator i(part.begin(), part.end(), item), e; i != e; ++i) {
    out.push_back((*i)[1]);
  }
  return out;
}

std::vector<std::string> textRows(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

const Font& testFont() {
  static const Font font = [] {
    try {
      return Font::load(Font::defaultPath());
    } catch (const FontError&) {
      return Font();
    }
  }();
  return font;
}

bool fontInstalled() {
  static const bool installed = [] {
    try {
      Font::load(Font::defaultPath());
      return true;
    } catch (const FontError&) {
      return false;
    }
  }();
  return installed;
}

}  // namespace

std::filesystem::path sourceDirectory() {
  return QXRUN_SOURCE_DIR;
}
std::filesystem::path sampleData() {
  return sourceDirectory() / "data";
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Snap::row(int row) const {
  std::string text = rows.at(static_cast<std::size_t>(row - 1));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int ScriptRun::beeps() const {
  int n = 0;
  for (const std::string& event : log) n += event == "beep";
  return n;
}

const Snap& ScriptRun::operator[](const std::string& name) const {
  auto found = snaps.find(name);
  if (found == snaps.end()) throw std::out_of_range("no snapshot " + name);
  return found->second;
}

namespace {

// The headless host, keeping for each snapshot the graphics screen's record of its cells as
// the snapshot shows it. Snapshots are taken as the headless host takes them: those before
// the next key, when the program takes a key, and "final" at the end.
class RecordingHost : public HeadlessHost {
 public:
  RecordingHost(const KeyScript& script, std::string snapDirectory, std::string logPath)
      : HeadlessHost(script, std::move(snapDirectory), std::move(logPath)), script_(script) {}

  KeyEvent takeKey(const Display& display, int timeoutMs) override {
    while (!script_.atEnd() && script_.peek().type == ScriptStep::Type::snap) {
      record(display, script_.take().text);
    }
    if (!script_.atEnd()) script_.take();
    return HeadlessHost::takeKey(display, timeoutMs);
  }
  void finish(const Display& display) override {
    record(display, "final");
    HeadlessHost::finish(display);
  }

  std::map<std::string, std::vector<GraphicsCell>> cells;

 private:
  void record(const Display& display, const std::string& name) {
    std::vector<GraphicsCell>& kept = cells[name];
    kept.clear();
    for (int row = 1; row <= GraphicsSurface::cellRows; ++row) {
      for (int column = 1; column <= GraphicsSurface::textColumns; ++column) {
        kept.push_back(display.graphics.cell(row, column));
      }
    }
  }

  KeyScript script_;
};

}  // namespace

ScriptRun runScript(const std::string& script, const std::filesystem::path& dataDirectory,
                    const std::optional<std::filesystem::path>& samples) {
  ScriptRun run;
  std::map<std::string, std::vector<GraphicsCell>> cellsOfSnap;
  run.files = std::make_shared<TempDirectory>();
  const TempDirectory& directory = *run.files;
  const std::string logPath = (directory.path() / "events.log").string();
  {
    RecordingHost host(KeyScript(script), directory.path().string(), logPath);
    auto display = std::make_unique<Display>();
    display->graphics.setFont(&testFont());
    TextConsole console(*display, host);
    Program program(console, DataDirectory(dataDirectory),
                    samples ? std::optional<DataDirectory>(DataDirectory(*samples)) : std::nullopt);
    program.run();
    host.finish(*display);
    cellsOfSnap = std::move(host.cells);
  }
  run.log = textRows(readFile(logPath));
  for (const std::string& event : run.log) {
    if (!event.starts_with("snap ")) continue;
    const std::string name = event.substr(5);
    const std::filesystem::path base = directory.path() / name;
    Snap snap;
    const std::string json = readFile(base.string() + ".json");
    std::smatch match;
    if (std::regex_search(json, match, std::regex("\"mode\":\"(\\w+)\""))) snap.mode = match[1];
    if (std::regex_search(json, match, std::regex("\"cursor\":\\[(\\d+),(\\d+)\\]"))) {
      snap.cursorRow = std::stoi(match[1]);
      snap.cursorColumn = std::stoi(match[2]);
    }
    if (std::regex_search(json, match, std::regex("\"border\":(\\d+)"))) {
      snap.border = std::stoi(match[1]);
    }
    snap.fg = stringArray(json, "fg");
    snap.bg = stringArray(json, "bg");
    if (snap.mode == "text") snap.rows = textRows(readFile(base.string() + ".txt"));
    snap.png = base.string() + ".png";
    if (snap.mode == "graphics") snap.cells = cellsOfSnap[name];
    run.snaps[name] = std::move(snap);
  }
  return run;
}

CommandResult runQxrun(const std::string& arguments, const std::filesystem::path& directory) {
  TempDirectory scratch;
  const std::filesystem::path out = scratch.path() / "out", err = scratch.path() / "err";
  const std::string command = "cd '" + directory.string() + "' && '" QXRUN_BINARY "' " + arguments +
                              " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
  CommandResult result;
  int status = std::system(command.c_str());
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = readFile(out);
  result.err = readFile(err);
  return result;
}

PngPicture readPng(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot open " + path.string());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngPicture picture;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    throw std::runtime_error("cannot read " + path.string());
  }
  png_init_io(png, file);
  png_read_info(png, info);
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  picture.bitDepth = png_get_bit_depth(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      (picture.bitDepth != 8 && picture.bitDepth != 4)) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    throw std::runtime_error(path.string() + " is not an 8-bit or 4-bit indexed PNG");
  }
  if (picture.bitDepth == 4) png_set_packing(png);  // a byte a pixel, as at 8 bits
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    rows[static_cast<std::size_t>(y)] =
        &picture.pixels[static_cast<std::size_t>(y) * picture.width];
  }
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return picture;
}

const Font* screenFont() {
  return fontInstalled() ? &testFont() : nullptr;
}

CellText Snap::cellText(int row, int column, int count) const {
  static constexpr char hex[] = "0123456789abcdef";
  CellText result;
  for (int c = column; c < column + count; ++c) {
    const GraphicsCell& cell = cells.at(static_cast<std::size_t>((row - 1) * 80 + c - 1));
    switch (cell.content) {
      case GraphicsCell::Content::blank:
        result.text += ' ';
        result.colours += '-';
        break;
      case GraphicsCell::Content::text:
        appendUtf8(result.text, unicodeOfCp437(cell.character));
        result.colours += cell.character == ' ' ? '-' : hex[cell.colour & 15];
        break;
      case GraphicsCell::Content::drawing:
        result.text += '?';
        result.colours += '*';
        break;
    }
  }
  return result;
}

}  // namespace qx::test

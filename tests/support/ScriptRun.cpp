#include "ScriptRun.h"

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

}  // namespace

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

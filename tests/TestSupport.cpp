/*
 * Runs the program under test and turns what it leaves behind into values that tests can compare.
 * A key script runs in process on a headless host, whose log and snapshot files are parsed
 * afterwards; a command line runs as a separate process with its output caught in files. Pictures
 * are read as palette indices, and their characters are recognised by matching cells with the
 * font's glyphs.
 */
#include "TestSupport.h"

#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "console/TextConsole.h"
#include "headless/HeadlessHost.h"
#include "headless/KeyScript.h"
#include "screen/CodePage437.h"
#include "shell/Shell.h"

namespace qx::test {
namespace {

// Searches the text instead of parsing JSON: the key must be followed by a colon and bracket
// without spaces, and only items of lower-case hex digits are taken. An absent key gives an empty
// list.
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

// Loaded on the first call and kept until the process ends, so pointers to it stay valid. A font
// that cannot be loaded becomes a default Font, not an exception.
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

// Loads the font itself, because testFont hides a failure.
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

// A file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string Snap::row(int row) const {
  // Rows count from 1; at() throws for row 0 as well as for one past the end.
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

ScriptRun runScript(const std::string& script, const std::filesystem::path& dataDirectory) {
  ScriptRun run;
  // The result shares ownership of the directory, since the picture paths in its snapshots point
  // there.
  run.files = std::make_shared<TempDirectory>();
  const TempDirectory& directory = *run.files;
  const std::string logPath = (directory.path() / "events.log").string();
  {
    // This scope ends before the log is read, so the host is already destroyed by then.
    HeadlessHost host(parseKeyScript(script), directory.path().string(), logPath);
    auto display = std::make_unique<Display>();
    display->graphics.setFont(&testFont());
    TextConsole console(*display, host);
    Program program(console, DataDirectory(dataDirectory));
    program.run();
    host.finish(*display);
  }
  run.log = textRows(readFile(logPath));
  for (const std::string& event : run.log) {
    if (!event.starts_with("snap ")) continue;
    // The name follows the five characters of the prefix: "snap menu" leads to menu.json, menu.txt
    // and menu.png.
    const std::string name = event.substr(5);
    const std::filesystem::path base = directory.path() / name;
    Snap snap;
    const std::string json = readFile(base.string() + ".json");
    std::smatch match;
    // A field missing from the JSON leaves the snapshot's initial value in place.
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
    // In other modes the rows stay empty, so asking for one throws.
    if (snap.mode == "text") snap.rows = textRows(readFile(base.string() + ".txt"));
    snap.png = base.string() + ".png";
    run.snaps[name] = std::move(snap);
  }
  return run;
}

CommandResult runQxrun(const std::string& arguments, const std::filesystem::path& directory) {
  // The captured output goes to a directory of its own, so it does not appear among the files the
  // command works on.
  TempDirectory scratch;
  const std::filesystem::path out = scratch.path() / "out", err = scratch.path() / "err";
  const std::string command = "cd '" + directory.string() + "' && '" QXRUN_BINARY "' " + arguments +
                              " </dev/null >'" + out.string() + "' 2>'" + err.string() + "'";
  CommandResult result;
  int status = std::system(command.c_str());
  // system() returns a wait status, from which the exit code has to be extracted; -1 stands for
  // anything but a normal exit.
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
  // libpng reports an error by jumping back here with a non-zero result.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    throw std::runtime_error("cannot read " + path.string());
  }
  png_init_io(png, file);
  png_read_info(png, info);
  picture.width = static_cast<int>(png_get_image_width(png, info));
  picture.height = static_cast<int>(png_get_image_height(png, info));
  // With 8-bit palette pixels each byte is one index, so a row takes exactly width bytes.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE ||
      png_get_bit_depth(png, info) != 8) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    throw std::runtime_error(path.string() + " is not an 8-bit indexed PNG");
  }
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  std::vector<png_bytep> rows(static_cast<std::size_t>(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    // All rows lie in one block: at width 640, row 2 starts at byte 1280.
    rows[static_cast<std::size_t>(y)] =
        &picture.pixels[static_cast<std::size_t>(y) * picture.width];
  }
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return picture;
}

// A null result lets callers tell a missing font from a loaded one.
const Font* screenFont() {
  return fontInstalled() ? &testFont() : nullptr;
}

// Rows and columns count from 1 and cells are 8 by 16 pixels: row 2, column 3 covers x 16 to 23
// and y 16 to 31. The colours hold one character per cell, while the UTF-8 text may need several
// bytes.
CellText readCells(const PngPicture& picture, int row, int column, int count) {
  static constexpr char hex[] = "0123456789abcdef";
  CellText result;
  const Font& font = testFont();
  for (int c = column; c < column + count; ++c) {
    Font::Glyph lit{};
    int colour = -1;
    bool mixed = false;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const unsigned char pixel = picture.at((c - 1) * 8 + x, (row - 1) * 16 + y);
        // Only index 0 counts as unlit, so a cell on a coloured background reads as lit
        // throughout.
        if (pixel == 0) continue;
        // The leftmost pixel is the top bit: x 0 sets 0x80, x 7 sets 0x01.
        lit[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
        if (colour >= 0 && colour != pixel) mixed = true;
        colour = pixel;
      }
    }
    int found = -1;
    // Where glyphs are alike the lowest code from 32 up wins.
    for (int code = 32; code < 256 && found < 0; ++code) {
      if (font.glyph(static_cast<std::uint8_t>(code)) == lit) found = code;
    }
    if (found < 0) {
      result.text += '?';
    } else {
      appendUtf8(result.text, unicodeOfCp437(static_cast<std::uint8_t>(found)));
    }
    // A cell without lit pixels gives '-', one with several colours '*', otherwise a hex digit:
    // index 14 gives 'e'. The digit lookup needs indices below 16.
    result.colours += colour < 0 ? '-' : mixed ? '*' : hex[colour];
  }
  return result;
}

}  // namespace qx::test

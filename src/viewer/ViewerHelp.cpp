#include "viewer/ViewerHelp.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/ViewerKeys.h"
#include "viewer/ViewerText.h"

namespace qx {
namespace {

using viewerText::fitted;

constexpr std::size_t helpKeyWidth = 14, helpWidth = 42;

std::vector<std::string> helpLines() {
  auto capitals = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  };
  std::vector<std::string> lines{"KEYS OF THE VIEWER", ""};
  const std::size_t actionWidth = helpWidth - 1 - helpKeyWidth;
  for (const ViewerKeyHelp& entry : viewerKeys) {
    std::string line = fitted(capitals(entry.keys), helpKeyWidth);
    std::size_t used = 0;
    std::istringstream words{capitals(entry.action)};
    for (std::string word; words >> word;) {
      if (used > 0 && used + 1 + word.size() > actionWidth) {
        lines.push_back(line);
        line = std::string(helpKeyWidth, ' ');
        used = 0;
      }
      if (used > 0) {
        line += ' ';
        ++used;
      }
      line += word;
      used += word.size();
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::array<int, 4> drawViewerHelp(GraphicsSurface& surface) {
  static const std::vector<std::string> lines = helpLines();
  constexpr int left = 4, width = static_cast<int>(helpWidth) + 1;
  const int rows = static_cast<int>(lines.size());
  const int top = std::max(1, (GraphicsSurface::cellRows - rows - 2) / 2 + 1);
  for (int r = 0; r < rows + 2; ++r) {
    const std::string text = r == 0 || r == rows + 1 ? "" : lines[static_cast<std::size_t>(r - 1)];
    viewerText::write(surface, top + r, left, fitted(" " + text, static_cast<std::size_t>(width)),
                      r == 1 ? 14 : 15);
  }
  const int x1 = (left - 1) * Font::glyphWidth, y1 = (top - 1) * Font::glyphHeight;
  const int x2 = x1 + width * Font::glyphWidth - 1, y2 = y1 + (rows + 2) * Font::glyphHeight - 1;
  surface.drawBox(static_cast<float>(x1 + 2), static_cast<float>(y1 + 4),
                  static_cast<float>(x2 - 2), static_cast<float>(y2 - 4), 7);
  return {x1 + 2, y1 + 4, x2 - 2, y2 - 4};
}

}  // namespace qx

#include "app/CommandSuggestion.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "app/Usage.h"

namespace qx {
namespace {

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The number of insertions, deletions, substitutions and swaps of neighbours that turn `a` into
// `b`.
std::size_t editDistance(std::string_view a, std::string_view b) {
  const std::size_t n = a.size(), m = b.size();
  std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
          lower(a[i - 2]) == lower(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[n][m];
}

}  // namespace

std::string closeCommand(std::string_view word) {
  constexpr std::size_t maxEdits = 2;
  // Anything longer is no slip of the fingers, and its table would only cost.
  if (word.empty() || word.size() > 32) return {};
  std::string best;
  std::size_t bestDistance = maxEdits + 1;
  bool tie = false;
  for (const CommandHelp& command : commandHelps()) {
    const std::string_view name = command.name;
    if (name.empty()) continue;
    const std::size_t distance = editDistance(word, name);
    // Fewer than half the letters changed: two edits make "vim" of "view".
    if (distance * 2 >= name.size()) continue;
    if (distance < bestDistance) {
      best = name;
      bestDistance = distance;
      tie = false;
    } else if (distance == bestDistance) {
      tie = true;
    }
  }
  return bestDistance <= maxEdits && !tie ? best : std::string();
}

}  // namespace qx

// A page's template filled with its inline script and styles and its data.

#include "batch/PageTemplate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

#include "base/CodePage437.h"
#include "base/Json.h"

namespace qx {

void PageText::number(float value) {
  char* const at = room(numberRoom + 2);
  char* const digits = at + 1;
  char* const last = writeJsonNumber(digits, value);
  const std::string_view text(digits, static_cast<std::size_t>(last - digits));
  const bool bare = text != "null" && text != "-0" && text.find('e') == std::string_view::npos &&
                    (value == 0 || std::fabs(value) >= 1e-6f);
  if (bare) {
    std::memmove(at, digits, text.size());
    end(at + text.size());
    return;
  }
  // The text is digits, a sign, a point, an exponent or "null": nothing to escape.
  *at = '"';
  *last = '"';
  end(last + 1);
}

void PageText::nameText(std::string_view cp437Text) {
  const bool plain = std::all_of(cp437Text.begin(), cp437Text.end(), [](char c) {
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  });
  if (!plain) {
    add(jsonText(utf8FromCp437(cp437Text), true));
    return;
  }
  char* at = room(cp437Text.size() + 2);
  *at++ = '"';
  at = std::copy(cp437Text.begin(), cp437Text.end(), at);
  *at++ = '"';
  end(at);
}

void writePageTemplate(const PageFiles& files, std::string_view dataId,
                       const std::function<void(PageText&)>& writeData, PageText& out) {
  // The template's placeholders, each standing in it exactly once, filled in order. The
  // template names its script and styles as files of its own, so that it can be worked on
  // as it stands; the page holds them inline.
  enum class Fill { script, style, styles, data, code };
  const std::string dataElement =
      "<script id=\"" + std::string(dataId) + "\" type=\"application/json\"></script>";
  const std::string_view html = files.html;
  const std::pair<std::string, Fill> placeholders[] = {
      {"script-src 'self'", Fill::script},
      {"style-src 'self'", Fill::style},
      {"<link rel=\"stylesheet\" href=\"", Fill::styles},
      {dataElement, Fill::data},
      {"<script src=\"", Fill::code},
  };
  // (position, length, placeholder); the styles' and the script's elements run to their end.
  std::vector<std::pair<std::size_t, std::pair<std::size_t, std::size_t>>> places;
  for (std::size_t i = 0; i < std::size(placeholders); ++i) {
    const std::string& text = placeholders[i].first;
    const std::size_t at = html.find(text);
    if (at == std::string_view::npos || html.find(text, at + 1) != std::string_view::npos) {
      throw std::logic_error("a page template lacks a single " + text);
    }
    std::size_t length = text.size();
    const Fill fill = placeholders[i].second;
    if (fill == Fill::styles || fill == Fill::code) {
      const std::string_view end = fill == Fill::styles ? " />" : "></script>";
      const std::size_t close = html.find(end, at + length);
      if (close == std::string_view::npos) {
        throw std::logic_error("a page template's element is not closed: " + text);
      }
      length = close + end.size() - at;
    }
    places.push_back({at, {length, i}});
  }
  std::sort(places.begin(), places.end());
  std::size_t from = 0;
  for (const auto& [at, place] : places) {
    const auto [length, i] = place;
    out.add(html.substr(from, at - from));
    switch (placeholders[i].second) {
      case Fill::script:
        out.add("script-src '", files.scriptDigest, "'");
        break;
      case Fill::style:
        out.add("style-src '", files.styleDigest, "'");
        break;
      case Fill::styles:
        out.add("<style>", files.style, "</style>");
        break;
      case Fill::data:
        out.add(html.substr(at, length - std::string_view("</script>").size()));
        writeData(out);
        out.add("</script>");
        break;
      case Fill::code:
        out.add("<script>", files.script, "</script>");
        break;
    }
    from = at + length;
  }
  out.add(html.substr(from));
  out.flush();
}

std::optional<std::string> pageLabel(const std::string* given, const std::string& netFile,
                                     std::ostream& err) {
  try {
    return utf8FromCp437(
        given != nullptr ? cp437FromUtf8(*given)
                         : cp437Approximation(std::filesystem::path(netFile).filename().string()));
  } catch (const std::invalid_argument&) {
    err << "qxrun: the label has a character that code page 437 does not have\n";
    return std::nullopt;
  }
}

}  // namespace qx

#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "base/Json.h"
#include "batch/OutputBuffer.h"

namespace qx {

// A page's text on its way to a sink, in pieces of about 64 KiB, so that a page is never
// held whole; numbers and texts are written into it in place.
class PageText {
 public:
  explicit PageText(const std::function<void(std::string_view)>& sink) : sink_(&sink) {}
  // A piece of a page kept whole until it is taken (a part made on another core).
  PageText() = default;
  PageText(const PageText&) = delete;
  PageText& operator=(const PageText&) = delete;

  template <typename... Parts>
  void add(const Parts&... parts) {
    (text_.append(parts), ...);
    if (text_.size() >= flushAt) flush();
  }
  void add(char c) {
    char* const at = room(1);
    *at = c;
    end(at + 1);
  }
  void flush() {
    if (sink_ == nullptr) return;
    if (text_.size() > 0) (*sink_)(text_.view());
    text_.clear();
  }

  // What a kept piece holds, and emptying it.
  std::string_view view() const { return text_.view(); }
  void clear() { text_.clear(); }

  // Room at the end for an item of at most `length` characters written in place; end()
  // takes what was written, up to `at`.
  char* room(std::size_t length) {
    if (text_.size() >= flushAt) flush();
    return text_.room(length);
  }
  void end(const char* at) { text_.end(at); }

  void whole(long long value) { end(writeWhole(room(numberRoom), value)); }
  // A number as a page's data holds it: the shortest form that reads back as the same
  // single-precision value. Where a script reading it as a JSON number would print it back
  // the same (plain decimals, no exponent), it stands bare; otherwise it is a string of that
  // text. The page shows and passes on these texts as they are.
  void number(float value);
  // A code page 437 text as a JSON string that can stand inside a script element (see
  // jsonText with markup escaped): a text of plain ASCII that needs no escape goes in as it is.
  void nameText(std::string_view cp437Text);

 private:
  static constexpr std::size_t flushAt = 64 * 1024;
  const std::function<void(std::string_view)>* sink_ = nullptr;
  TextBlock text_;
};

// The files of a page that a command writes, embedded at build time from web/NAME/: its
// template, its one script and its styles, with the digests its policy names them by.
struct PageFiles {
  std::string_view html, script, scriptDigest, style, styleDigest;
};

// Writes a page's template with its policy naming the inline script and styles by their
// digests, the styles and the script inline, and its data element (the template's
// `<script id="ID" type="application/json"></script>`) filled by `writeData`. Each of
// these placeholders must stand in the template exactly once (else std::logic_error).
void writePageTemplate(const PageFiles& files, std::string_view dataId,
                       const std::function<void(PageText&)>& writeData, PageText& out);

// The label a page shows, as the program would show it: in its character set, the given
// one (nullptr: none given) or else the network file's name with what code page 437 lacks
// shown as '?'. Nothing, after the failure line on `err`, when a given label has a
// character that code page 437 does not have.
std::optional<std::string> pageLabel(const std::string* given, const std::string& netFile,
                                     std::ostream& err);

}  // namespace qx

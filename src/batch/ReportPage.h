#pragma once

#include <string_view>

namespace qx {

// The report page's files from web/report/, embedded at build time, with the SHA-256
// digests ("sha256-BASE64") that the page's content-security policy names its inline
// script and styles by.
extern const std::string_view reportHtml;
extern const std::string_view reportHtmlDigest;
extern const std::string_view reportScript;
extern const std::string_view reportScriptDigest;
extern const std::string_view reportStyle;
extern const std::string_view reportStyleDigest;

}  // namespace qx

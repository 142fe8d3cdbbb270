#pragma once

#include <string>
#include <string_view>

namespace qx {

// The bytes in base64 (the standard alphabet, padded with '=').
std::string base64(std::string_view bytes);

}  // namespace qx

#pragma once

#include <string>
#include <string_view>

#include "network/Network.h"
#include "traffic/TruckSchedule.h"

namespace qx {

// The page for a loaded region. `label` is UTF-8.
std::string reportPageOf(const Network& network, const TruckSchedule& schedule,
                         const std::string& label);

// `text` (UTF-8) as a JSON string that can stand inside a script element: besides what JSON
// requires, <, > and & are escaped, so that no text can end the element or open a comment.
std::string scriptSafeJsonString(std::string_view text);

}  // namespace qx

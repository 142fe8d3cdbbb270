// The key-script parser on any bytes: checking the whole script, then taking its steps one
// by one as the headless host does.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "headless/KeyScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    qx::KeyScript script{std::string(qx::fuzz::asText(data, size))};
    std::size_t steps = 0;
    while (!script.atEnd()) {
      const qx::ScriptStep step = script.take();
      if (step.type == qx::ScriptStep::Type::key && (step.text.empty() || step.text.size() > 2)) {
        __builtin_trap();
      }
      if (++steps > size) __builtin_trap();  // every step takes at least one byte
    }
  } catch (const qx::KeyScriptError&) {
  }
  return 0;
}

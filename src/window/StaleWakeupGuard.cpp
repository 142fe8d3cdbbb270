#include "window/StaleWakeupGuard.h"

#include <dlfcn.h>

namespace qx {
namespace {

// The error report Xlib hands an error handler, as its ABI has it.
struct XErrorReport {
  int type;
  void* display;
  unsigned long resourceId;
  unsigned long serial;
  unsigned char errorCode;
  unsigned char requestCode;
  unsigned char minorCode;
};
using ErrorHandler = int (*)(void* display, XErrorReport* error);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

constexpr unsigned char badWindow = 3;   // the protocol's error code
constexpr unsigned char sendEvent = 25;  // the protocol's request code

ErrorHandler previousHandler = nullptr;

extern "C" int takeStaleWakeup(void* display, XErrorReport* error) {
  if (error != nullptr && error->errorCode == badWindow && error->requestCode == sendEvent) {
    return 0;
  }
  return previousHandler != nullptr ? previousHandler(display, error) : 0;
}

}  // namespace

void ignoreStaleWindowWakeups() {
  static const bool done = [] {
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return true;
    auto* set = reinterpret_cast<SetErrorHandler>(dlsym(library, "XSetErrorHandler"));
    // Kept loaded: the handler lives as long as the program.
    if (set != nullptr) previousHandler = set(&takeStaleWakeup);
    return true;
  }();
  (void)done;
}

}  // namespace qx

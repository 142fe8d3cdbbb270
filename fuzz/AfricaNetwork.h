#pragma once

// The bundled AFRICA network, loaded once, for the targets that plan or check over it.

#include "files/DataDirectory.h"
#include "network/NetworkLoader.h"

namespace qx::fuzz {

inline const Network& africa() {
  static const Network network = [] {
    Network loaded;
    loadNetwork("AFRICA.NET", loaded, DataDirectory(QXRUN_SOURCE_DIR "/data"), nullptr);
    return loaded;
  }();
  return network;
}

}  // namespace qx::fuzz

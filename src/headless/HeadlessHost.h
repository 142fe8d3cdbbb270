#pragma once

#include <memory>
#include <string>

#include "files/OutputFile.h"
#include "headless/KeyScript.h"
#include "host/Host.h"

namespace qx {

// Runs the program from a key script, with no window and no terminal: keys come from the
// script one each time the program takes a key, time passes at once, snapshots and the
// event log go to files. The log appears when the program has ended; a snapshot or log that
// cannot be written ends the run with an OutputError.
class HeadlessHost : public Host {
 public:
  // `logPath` empty: no log. Throws OutputError when the log cannot be created.
  HeadlessHost(KeyScript script, std::string snapDirectory, std::string logPath);
  ~HeadlessHost() override;

  KeyEvent takeKey(const Display& display, int timeoutMs) override;
  void queueTone(double frequencyHz, double durationS) override;
  double clockSeconds() override { return clockS_; }
  void waitUntil(const Display& display, double untilS) override;
  void modeChanged(bool graphics) override;
  // Tells the failure on standard error at once and logs it.
  void failureReported(const std::string& text) override;
  void finish(const Display& display) override;
  // The viewer's snapshot pictures at `width` x `height` (0 x 0: 640 x 480).
  void setSnapshotSize(int width, int height) {
    snapWidth_ = width;
    snapHeight_ = height;
  }

 private:
  void log(const std::string& event);
  void snapshot(const Display& display, const std::string& name);

  KeyScript script_;
  std::string snapDirectory_;
  std::unique_ptr<OutputFile> log_;
  double clockS_ = 0;
  int snapWidth_ = 0, snapHeight_ = 0;
};

}  // namespace qx

#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "headless/KeyScript.h"
#include "host/Host.h"

namespace qx {

// Runs the program from a key script, with no window and no terminal: keys come from the
// script one each time the program takes a key, time passes at once, snapshots and the
// event log go to files.
class HeadlessHost : public Host {
 public:
  // `logPath` empty: no log.
  HeadlessHost(std::vector<ScriptStep> script, std::string snapDirectory, std::string logPath);
  ~HeadlessHost() override;

  KeyEvent takeKey(const Display& display, int timeoutMs) override;
  void queueTone(double frequencyHz, double durationS) override;
  double clockSeconds() override { return clockS_; }
  void waitUntil(const Display& display, double untilS) override;
  void modeChanged(bool graphics) override;
  // Tells the failure on standard error at once and logs it.
  void failureReported(const std::string& text) override;
  void finish(const Display& display) override;

 private:
  void log(const std::string& event);
  void snapshot(const Display& display, const std::string& name);

  std::deque<ScriptStep> script_;
  std::string snapDirectory_;
  std::FILE* log_ = nullptr;
  double clockS_ = 0;
};

}  // namespace qx

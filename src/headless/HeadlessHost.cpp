#include "headless/HeadlessHost.h"

#include <stdexcept>

#include "headless/Snapshot.h"

namespace qx {

HeadlessHost::HeadlessHost(std::vector<ScriptStep> script, std::string snapDirectory,
                           std::string logPath)
    : script_(script.begin(), script.end()), snapDirectory_(std::move(snapDirectory)) {
  if (!logPath.empty()) {
    log_ = std::fopen(logPath.c_str(), "w");
    if (log_ == nullptr) throw std::runtime_error("cannot write the log file " + logPath);
  }
}

HeadlessHost::~HeadlessHost() {
  if (log_ != nullptr) std::fclose(log_);
}

void HeadlessHost::log(const std::string& event) {
  if (log_ == nullptr) return;
  std::fputs(event.c_str(), log_);
  std::fputc('\n', log_);
  std::fflush(log_);
}

void HeadlessHost::snapshot(const Display& display, const std::string& name) {
  writeSnapshot(display, snapDirectory_, name);
  log("snap " + name);
}

KeyEvent HeadlessHost::takeKey(const Display& display, int timeoutMs) {
  // Snapshots stand between keys: they show the screen while the program waits for the
  // key after them. A wait lets its simulated time pass at once; a caller that takes keys
  // with a timeout gets no key for it, so that it can show what that time changed.
  while (!script_.empty()) {
    const ScriptStep& step = script_.front();
    if (step.type == ScriptStep::Type::snap) {
      snapshot(display, step.text);
      script_.pop_front();
    } else if (step.type == ScriptStep::Type::wait) {
      clockS_ += step.seconds();
      script_.pop_front();
      if (timeoutMs >= 0) return KeyEvent::none();
    } else {
      break;
    }
  }
  if (script_.empty()) return KeyEvent::breakKey();
  ScriptStep step = std::move(script_.front());
  script_.pop_front();
  if (step.type == ScriptStep::Type::brk) return KeyEvent::breakKey();
  return KeyEvent::key(std::move(step.text));
}

void HeadlessHost::queueTone(double, double) {
  log("beep");
}

void HeadlessHost::waitUntil(const Display&, double untilS) {
  if (untilS > clockS_) clockS_ = untilS;
}

void HeadlessHost::modeChanged(bool graphics) {
  log(graphics ? "graphics" : "text");
}

void HeadlessHost::failureReported(const std::string& text) {
  std::fprintf(stderr, "qxrun: %s\n", text.c_str());
  std::fflush(stderr);
  log("failure " + text);
}

void HeadlessHost::finish(const Display& display) {
  snapshot(display, "final");
  log("end");
}

}  // namespace qx

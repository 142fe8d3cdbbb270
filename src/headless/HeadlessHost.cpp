#include "headless/HeadlessHost.h"

#include "base/Printable.h"
#include "headless/Snapshot.h"

namespace qx {

HeadlessHost::HeadlessHost(KeyScript script, std::string snapDirectory, std::string logPath)
    : script_(std::move(script)), snapDirectory_(std::move(snapDirectory)) {
  if (!logPath.empty()) log_ = std::make_unique<OutputFile>(std::move(logPath));
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::log(const std::string& event) {
  if (log_ == nullptr) return;
  log_->write(event);
  log_->write("\n");
}

void HeadlessHost::snapshot(const Display& display, const std::string& name) {
  writeSnapshot(display, snapDirectory_, name, snapWidth_, snapHeight_);
  log("snap " + name);
}

KeyEvent HeadlessHost::takeKey(const Display& display, int timeoutMs) {
  // Snapshots stand between keys: they show the screen while the program waits for the
  // key after them. A wait lets its simulated time pass at once; a caller that takes keys
  // with a timeout gets no key for it, so that it can show what that time changed.
  while (!script_.atEnd()) {
    const ScriptStep& step = script_.peek();
    if (step.type == ScriptStep::Type::snap) {
      snapshot(display, script_.take().text);
    } else if (step.type == ScriptStep::Type::wait) {
      clockS_ += script_.take().seconds();
      if (timeoutMs >= 0) return KeyEvent::none();
    } else {
      break;
    }
  }
  if (script_.atEnd()) return KeyEvent::breakKey();
  ScriptStep step = script_.take();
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
  // The line is the same on standard error and in the log, made printable in both.
  const std::string shown = printable(text);
  std::fprintf(stderr, "qxrun: %s\n", shown.c_str());
  std::fflush(stderr);
  log("failure " + shown);
}

void HeadlessHost::finish(const Display& display) {
  snapshot(display, "final");
  log("end");
  if (log_ != nullptr) log_->commit();
}

}  // namespace qx

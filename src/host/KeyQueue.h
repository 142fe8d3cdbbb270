#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "host/Host.h"

namespace qx {

// The key presses an interactive host has taken in and the program has not yet taken, and
// the break key: once it is pressed the waiting keys are dropped, and so is every key after
// it. Keys beyond `capacity` waiting ones are dropped too, so that no flood of input can
// pile up memory.
class KeyQueue {
 public:
  static constexpr std::size_t capacity = 4096;

  void push(std::string text) {
    if (break_ || keys_.size() >= capacity) return;
    keys_.push_back(std::move(text));
  }
  // A key event from a host's decoder: a key or the break key.
  void push(KeyEvent event) {
    if (event.type == KeyEvent::Type::brk) {
      pressBreak();
    } else if (event.type == KeyEvent::Type::key) {
      push(std::move(event.text));
    }
  }
  void pressBreak() {
    break_ = true;
    keys_.clear();
  }
  bool breakPressed() const { return break_; }

  // The break key once it has been pressed, else the oldest waiting key, else nothing.
  std::optional<KeyEvent> take() {
    if (break_) return KeyEvent::breakKey();
    if (keys_.empty()) return std::nullopt;
    KeyEvent key = KeyEvent::key(std::move(keys_.front()));
    keys_.pop_front();
    return key;
  }

 private:
  std::deque<std::string> keys_;
  bool break_ = false;
};

}  // namespace qx

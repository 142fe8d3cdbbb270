#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "host/Host.h"

namespace qx {

// The key presses (and, for a program that asked for them, the mouse events) an interactive
// host has taken in and the program has not yet taken, and the break key: once it is pressed
// the waiting keys are dropped, and so is every key after it. Keys beyond `capacity` waiting
// ones are dropped too, so that no flood of input can pile up memory.
class KeyQueue {
 public:
  static constexpr std::size_t capacity = 4096;

  void push(std::string text) {
    if (break_ || keys_.size() >= capacity) return;
    keys_.push_back(KeyEvent::key(std::move(text)));
  }
  // A key event from a host's decoder: a key, the break key or a mouse event.
  void push(KeyEvent event) {
    if (event.type == KeyEvent::Type::brk) {
      pressBreak();
    } else if (event.type == KeyEvent::Type::key) {
      push(std::move(event.text));
    } else if (event.type == KeyEvent::Type::mouse) {
      push(event.mouse);
    }
  }
  // Mouse events are kept only while the program wants them (Host::wantMouse). Moves come
  // in floods: a move right after a waiting move replaces it.
  void wantMouse(bool wanted) { mouseWanted_ = wanted; }
  bool mouseWanted() const { return mouseWanted_; }
  void push(const MouseEvent& mouse) {
    if (!mouseWanted_ || break_ || keys_.size() >= capacity) return;
    if (mouse.kind == MouseEvent::Kind::move && !keys_.empty() &&
        keys_.back().type == KeyEvent::Type::mouse &&
        keys_.back().mouse.kind == MouseEvent::Kind::move) {
      keys_.back().mouse = mouse;
      return;
    }
    keys_.push_back(KeyEvent::mouseEvent(mouse));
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
    KeyEvent key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

 private:
  std::deque<KeyEvent> keys_;
  bool break_ = false;
  bool mouseWanted_ = false;
};

}  // namespace qx

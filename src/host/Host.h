#pragma once

#include <string>

#include "screen/Display.h"

namespace qx {

// What the keyboard gives: nothing yet, a key text (one character, or code 0 and a scan
// code), or the break key.
struct KeyEvent {
  enum class Type { none, key, brk };
  Type type = Type::none;
  std::string text;

  static KeyEvent none() { return {}; }
  static KeyEvent key(std::string text) { return {Type::key, std::move(text)}; }
  static KeyEvent breakKey() { return {Type::brk, {}}; }
};

// The program's only way to the outside world. The window, terminal and headless hosts
// implement it; the core never talks to a real screen, keyboard, speaker or clock itself.
class Host {
 public:
  virtual ~Host() = default;

  // Takes the next key press. Before it waits, the host shows `display` as it stands.
  // `timeoutMs` 0 takes only a key already waiting; a negative timeout waits until a key
  // or the break key comes.
  virtual KeyEvent takeKey(const Display& display, int timeoutMs) = 0;

  // Queues a tone; returns at once. Queued tones sound back to back.
  virtual void queueTone(double frequencyHz, double durationS) = 0;

  // Seconds since some fixed moment, to a fraction of a second.
  virtual double clockSeconds() = 0;

  // Lets time pass until clockSeconds() reaches `untilS`, showing `display` meanwhile.
  // Keys typed meanwhile stay queued; a break key typed meanwhile ends the program at the
  // next key taken.
  virtual void waitUntil(const Display& display, double untilS) = 0;

  // Told after the graphics screen has been entered (true) or left (false).
  virtual void modeChanged(bool /*graphics*/) {}

  // True once the break key has been pressed while the program was not taking keys. The
  // console then ends the program at its next text output.
  virtual bool breakPending() { return false; }

  // The program ends: `display` is its last picture. The host lets queued tones finish and
  // gives the real display back as it found it.
  virtual void finish(const Display& display) = 0;
};

}  // namespace qx

// What the two Wayland keyboards share (the virtual keyboard on wlroots,
// KWin's fake input): the keys held down, one key in flight, and the focus
// guard that rests on it.
//
// No press goes out before a round trip to the compositor has shown that it
// handled every key event before it, so at most one key is ever in flight,
// and a focus change the compositor announced before handling our last key
// is read before the next press. The focus guard makes that round trip and
// then asks whether the window matched at the start is still the activated
// one.
//
// A keyboard of this kind says how it sends a key (SendKey) and which key
// types a character; named keys and control bytes mean the same on both.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "platform/Keyboard.h"

namespace murokey {

class WaylandDesktop;

class CompositorKeyboard : public Keyboard {
 public:
  // Control characters that are keys (Tab, Return, Backspace, Escape);
  // every other character goes through TypeCharacter.
  std::optional<CharacterKey> KeyForCharacter(char32_t c) override;
  // Neither keyboard has a lock turned on, and none can be set.
  LockKeys LockState() override { return {}; }
  void SetNumLock(bool) override {}
  void DrainOwnKeyEvents() override {}
  std::unique_ptr<KeyGuard> FocusGuard(WindowId window) override;

  // Waits until the compositor has handled everything sent so far, and has
  // read what it sent before.
  void Sync();

 protected:
  // Sends through `desktop`, which must outlive this object.
  explicit CompositorKeyboard(WaylandDesktop& desktop) : desktop_(desktop) {}

  WaylandDesktop& Desktop() const { return desktop_; }

  // Whether SendKeyEvent passes the key on: not NoSymbol, and not a lock
  // key (the virtual keyboard's layout has none, and fake input would
  // toggle the user's own).
  static bool Sendable(std::uint32_t keysym);

  // One press or release through SendKey, a press only once the compositor
  // has handled every key before it; the caller flushes.
  void KeyEvent(std::uint32_t keycode, bool press);
  // Sends the release of every key still held down; the caller syncs.
  void ReleaseHeld();

 private:
  // Sends the event of the key `keycode` (as KeyEvent was given it).
  virtual void SendKey(std::uint32_t keycode, bool press) = 0;

  WaylandDesktop& desktop_;
  std::set<std::uint32_t> down_;  // the keycodes held down
  bool unsynced_ = false;         // key events went out since the last round trip
};

}  // namespace murokey

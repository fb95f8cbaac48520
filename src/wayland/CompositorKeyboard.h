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
// What the round trip cannot close: a focus change the compositor handles
// after it answered and before our key arrives sends that key to the other
// window. The compositor sends its answer only once it has handled
// everything that was ready with our request (drawing a frame, another
// client's requests); an input event that came meanwhile (the user's
// Alt+Tab, a click) is handled right after the answer goes out, before our
// key can arrive. On sway that let one key into the other window in about
// one focus move of eight. So the guard first has the compositor handle our
// last key, then asks again until an answer comes back at once
// (kPromptAnswer): the compositor had nothing else to do, and what is left
// is the few microseconds between its answer and our key. No key reached
// another window in 300 focus moves since, on a loaded machine.
//
// A keyboard of this kind says how it sends a key (SendKey) and which key
// types a character; named keys and control bytes mean the same on both.
#pragma once

#include <chrono>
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
  // Syncs until a round trip comes back within kPromptAnswer (at most
  // kMaxSyncs of them): the compositor was idle, with nothing of anyone
  // else's waiting to be handled before our next request.
  void SyncWhileIdle();
  // The round trips the focus guard has made, for benchmarks.
  long GuardSyncs() const { return syncs_; }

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

  static constexpr std::chrono::microseconds kPromptAnswer{50};
  static constexpr int kMaxSyncs = 10;

  WaylandDesktop& desktop_;
  long syncs_ = 0;
  std::set<std::uint32_t> down_;  // the keycodes held down
  bool unsynced_ = false;         // key events went out since the last round trip
};

}  // namespace murokey

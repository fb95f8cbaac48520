// What quick login needs from the desktop besides the keyboard: which window
// is in front, its title, and a way to put it back in front after our own
// dialog or the wait has taken the focus away.
//
// x11/ answers from the window manager's _NET_ACTIVE_WINDOW (or the input
// focus) and window properties; fake/ from values a test sets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace murokey {

// A top-level window of the desktop; 0 means none.
using WindowId = std::uint64_t;

// Titles are read into the equivalent of a 1024-byte buffer: at most this
// many bytes of text, the rest is cut off.
inline constexpr std::size_t kMaxWindowTitleBytes = 1023;

class Desktop {
 public:
  virtual ~Desktop() = default;

  // The window the user works in now (the one that would receive typed keys),
  // or 0 when there is none.
  virtual WindowId ForegroundWindow() = 0;

  // The top-level window that holds the keyboard focus this moment: where a
  // key pressed now would go. 0 when none does. Asked before every key
  // press of a quick login, so it asks the display server, cheaply.
  virtual WindowId FocusedWindow() = 0;

  // The window's title in the system code page, at most kMaxWindowTitleBytes
  // bytes and never holding a zero byte; empty for a window without title
  // or one that no longer exists.
  virtual std::string WindowTitle(WindowId window) = 0;

  // Asks for the window to become the foreground window. Returns false when
  // the request could not even be made (no such window); whether it took
  // effect shows in ForegroundWindow() afterwards.
  virtual bool BringToFront(WindowId window) = 0;

  // Whether a modifier key (Shift, Ctrl, Alt, AltGr, Super...; not the lock
  // keys) or the key of X keysym `keysym` (0: none) is physically held down
  // right now. Typing while the hotkey's modifiers are still held would turn
  // the typed letters into shortcuts, and while its letter is held the
  // hotkey's grab would take the keys.
  virtual bool KeysHeld(std::uint32_t keysym) = 0;
  bool ModifiersHeld() { return KeysHeld(0); }
};

}  // namespace murokey

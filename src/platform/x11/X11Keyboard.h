// The keyboard of an X11 display: typing through XTest on real keycodes.
//
// Characters are looked up in the live X keymap: a character whose keysym
// sits on the first level of a key is that key, on the second level that key
// with Shift. Windows virtual keys (the engine's vocabulary) map to X keysyms
// and from there to keycodes. A character that no key produces (a Chinese
// character, an accented letter on a US layout) is typed by binding a spare
// keycode that has no keysyms to the character's keysym.
//
// Such a binding stays until RestoreKeymap (or the destructor): a client
// looks the keycode up only when it gets round to handling the key event,
// so a binding undone at once could make it read an empty key. Call
// RestoreKeymap once the target has had time to handle the typed keys.
//
// Every event is followed by XSync, so when SendKeyEvent returns the server
// has seen it. DrainOwnKeyEvents calls the hook given to SetDrainHook and
// otherwise does nothing: X delivers the events to the focused window
// through the server, so there is no private queue to empty here; the Qt
// program sets a hook that processes its own pending events.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/Keyboard.h"

typedef struct _XDisplay Display;

namespace murokey {

class X11Keyboard : public Keyboard {
 public:
  // Types on `display`, which stays the caller's and must outlive this object.
  // Throws std::runtime_error when the server lacks XTest or XKB.
  explicit X11Keyboard(Display* display);
  // Opens a connection of its own to `displayName` (null: $DISPLAY) and
  // closes it again in the destructor. Throws std::runtime_error with a
  // readable reason when there is no display to open.
  static std::unique_ptr<X11Keyboard> Open(const char* displayName = nullptr);
  ~X11Keyboard() override;

  X11Keyboard(const X11Keyboard&) = delete;
  X11Keyboard& operator=(const X11Keyboard&) = delete;

  Display* XDisplay() const { return display_; }

  std::uint16_t KeyForCharacter(unsigned char c) override;
  // The X keycode minus 8: for the evdev keycodes of today's X servers this
  // is the PC (set 1) scan code.
  unsigned ScanCodeForKey(std::uint8_t vk) override;
  void SendKeyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override;
  bool KeyToggled(std::uint8_t vk) override;
  KeyboardState GetKeyboardState() override;
  // Of the state, NumLock's toggle bit is applied: it locks or unlocks the
  // NumLock modifier. The other entries have no X counterpart to write.
  void SetKeyboardState(const KeyboardState& state) override;
  bool TypeCharacter(char32_t codepoint) override;
  void DrainOwnKeyEvents() override;

  void SetDrainHook(std::function<void()> hook) { drainHook_ = std::move(hook); }

  // Waits, at most `timeout`, until no Shift, Ctrl or Alt key is physically
  // down, so that the modifiers of a hotkey the user is still holding do not
  // change what gets typed. Returns whether they were all released.
  bool WaitForModifiersReleased(std::chrono::milliseconds timeout = std::chrono::seconds(2));

  // Gives the keycodes bound for TypeCharacter back (empty again).
  void RestoreKeymap();
  bool HasBorrowedKeycodes() const { return !borrowed_.empty(); }

  // Reads the keymap again (after the user switched layouts). Done once at
  // construction otherwise.
  void RefreshKeymap();

 private:
  struct KeyChoice {
    unsigned keycode = 0;
    bool shift = false;
  };

  X11Keyboard(Display* display, bool owned);
  unsigned KeycodeForVirtualKey(std::uint8_t vk);
  // The first key with `keysym` on its first level, else on its second,
  // among the keys `accept` lets through.
  KeyChoice FindKeysym(unsigned long keysym, const std::function<bool(unsigned)>& accept = nullptr) const;
  unsigned SpareKeycode();
  void Tap(unsigned keycode, bool shift);
  void FakeKey(unsigned keycode, bool press);
  unsigned NumLockMask();
  void DiscardOwnEvents();

  Display* display_;
  bool owned_;
  std::function<void()> drainHook_;
  int minKeycode_ = 8, maxKeycode_ = 255, keysymsPerKeycode_ = 0;
  std::vector<unsigned long> keysyms_;                 // the core keymap, as read
  std::uint16_t characterKeys_[128] = {};              // ASCII byte -> key code (0: none)
  std::map<std::uint8_t, unsigned> layoutKeycodes_;    // virtual key -> keycode, from the keymap
  struct Borrowed {
    unsigned keycode;
    unsigned long keysym;
  };
  std::vector<Borrowed> borrowed_;                     // spare keycodes bound by TypeCharacter, oldest first
};

}  // namespace murokey

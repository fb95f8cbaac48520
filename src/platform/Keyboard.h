// What the keystroke script engine needs from the desktop's keyboard.
//
// A key is named by its X keysym (the same numbers in Xlib and in
// xkbcommon): the engine's named keys and modifiers (Tab, F5, Shift_L...)
// and the keys KeyForCharacter names; characters a layout has no such key
// for are typed by TypeCharacter. A backend finds the key on its own
// keyboard: x11/ on the live X keymap through XTest, wayland/ on a layout of
// its own or the seat's, the tests' fake keyboard on a fixed US layout that
// records every call.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Desktop.h"

namespace murokey {

// Which lock keys are on.
struct LockKeys {
  bool capsLock = false;
  bool numLock = false;
  bool scrollLock = false;
  bool operator==(const LockKeys&) const = default;
};

// The key that types a character: the keysym that names the key (its
// meaning without Shift, so 'a' for both a and A) and whether Shift must
// be held for the character.
struct CharacterKey {
  std::uint32_t keysym = 0;
  bool shift = false;
  bool operator==(const CharacterKey&) const = default;
};

// Decides whether typing may go on: the caller's check that the keys still
// go where they are meant to go.
class KeyGuard {
 public:
  virtual ~KeyGuard() = default;
  // Asked before the first key and before every key press (never before a
  // release). False stops the script for good.
  virtual bool MayPress() = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // The key that types the ASCII character `c` on the current layout, by
  // itself or with Shift, in the layout's active group; for the control
  // characters that are keys (\b, \t, \n or \r, Escape) the key of that
  // name. Nothing when no such key types it (the engine then asks
  // TypeCharacter).
  virtual std::optional<CharacterKey> KeyForCharacter(char32_t c) = 0;

  // One press or release of the key named by `keysym`. Dropped when this
  // keyboard has no such key.
  virtual void SendKeyEvent(std::uint32_t keysym, bool pressed) = 0;

  // The lock keys now; SetNumLock turns Num Lock on or off without a key
  // event (the one lock a script switches).
  virtual LockKeys LockState() = 0;
  virtual void SetNumLock(bool on) = 0;

  // Types one Unicode character that the layout has no byte-wise key for
  // (a Chinese character, an accented letter, "@" behind AltGr, a letter of
  // another layout group): press and release, with whatever modifiers or
  // group it takes. Returns false when the keyboard cannot type it; nothing
  // is sent then.
  virtual bool TypeCharacter(char32_t codepoint) = 0;
  // Whether TypeCharacter can type the character at all. False only where
  // the desktop allows no more than the user's own layout, so that a login
  // with a character it lacks is refused before its first key.
  virtual bool CanTypeCharacter(char32_t /*codepoint*/) { return true; }

  // Brackets one script: BeginTyping before its first event, with the
  // characters it may type (a hint, so keys can be prepared for all of them
  // at once); EndTyping after its last, on every way out (done, stopped,
  // cancelled, error). EndTyping undoes whatever typing changed on the
  // keyboard (keys bound for characters, a lifted Caps Lock) and lets go of
  // any key still down. Brackets nest: a caller may bracket several scripts
  // as one stretch of typing, and only the outermost pair counts.
  virtual void BeginTyping(const std::u32string& /*characters*/) {}
  virtual void EndTyping() {}
  // Undoes at once, without waiting for the target to catch up, whatever
  // typing has changed and not yet undone (the program is ending).
  virtual void UndoTyping() {}

  // A guard that lets a key press through only while `window` (a top-level
  // window) holds the keyboard focus, the check and the press made as one
  // step, so that nothing can move the focus in between. Null when the
  // keyboard cannot make them one step; the caller then checks through the
  // desktop, just before the press.
  virtual std::unique_ptr<KeyGuard> FocusGuard(WindowId /*window*/) { return nullptr; }

  // Lets the calling program handle the key events it has just caused in
  // its own windows, so that each keystroke is processed before the next one
  // is generated.
  virtual void DrainOwnKeyEvents() = 0;
};

}  // namespace murokey

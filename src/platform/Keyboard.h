// What the keystroke script engine needs from the desktop's keyboard.
//
// The engine speaks in Windows virtual-key codes and in the key-code layout of
// the Windows character-to-key lookup, because the keystroke script and the
// hotkey values are defined in those terms. A backend translates them to its
// own keyboard: x11/ to the live X keymap and XTest, fake/ to a fixed US
// layout that records every call for tests.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Desktop.h"

namespace murokey {

// A 256-entry keyboard state indexed by virtual key: bit 0 = toggled on
// (NumLock, CapsLock, ScrollLock), bit 7 = key held down.
using KeyboardState = std::array<std::uint8_t, 256>;

// Key-event flags, as the engine hands them to EmitKeyEvent.
inline constexpr std::uint32_t kKeyEventExtended = 1;
inline constexpr std::uint32_t kKeyEventKeyUp = 2;

// Modifier bits in the high byte of a key code.
inline constexpr std::uint16_t kKeyCodeShift = 0x100;
inline constexpr std::uint16_t kKeyCodeCtrl = 0x200;
inline constexpr std::uint16_t kKeyCodeAlt = 0x400;
inline constexpr std::uint16_t kNoKey = 0xFFFF;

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

  // The key that types the byte `c` on the current layout: low byte virtual
  // key, high byte the modifiers it needs (kKeyCodeShift/Ctrl/Alt), or kNoKey
  // when no key types it, by itself or with Shift, in the layout's active
  // group (the engine then asks TypeCharacter).
  virtual std::uint16_t KeyForCharacter(unsigned char c) = 0;

  // A scan code for the virtual key (0 when the keyboard has none). The
  // engine uses only its low byte.
  virtual unsigned ScanCodeForKey(std::uint8_t vk) = 0;

  // One press (flags without kKeyEventKeyUp) or release of a virtual key.
  virtual void SendKeyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) = 0;

  // Whether the toggle key (NumLock, CapsLock, ScrollLock) is on.
  virtual bool KeyToggled(std::uint8_t vk) = 0;
  virtual KeyboardState GetKeyboardState() = 0;
  virtual void SetKeyboardState(const KeyboardState& state) = 0;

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

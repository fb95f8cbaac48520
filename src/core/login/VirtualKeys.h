// The keystroke engine's virtual keys as the desktop's keyboards know them:
// the X keysym of each key that the engine may press by name. Keysyms are
// the same numbers in Xlib and in xkbcommon, so both backends look keys up
// here without either one's headers.
#pragma once

#include <cstdint>

namespace murokey {

inline constexpr std::uint8_t kVkShift = 16, kVkCtrl = 17, kVkAlt = 18;
inline constexpr std::uint8_t kVkCapsLock = 20, kVkNumLock = 144, kVkScrollLock = 145;

// The keysym of the virtual key: the named keys, the modifiers and the lock
// keys, and the US meaning of the character keys (letters unshifted), used
// where a layout lacks the key. 0 (NoSymbol) for a virtual key without one.
std::uint32_t KeysymForVirtualKey(std::uint8_t vk);

// Whether the virtual key is a modifier key: Shift, Ctrl, Alt (either side)
// or a Windows key.
bool IsModifierVirtualKey(std::uint8_t vk);

}  // namespace murokey

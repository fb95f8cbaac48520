// A keyboard layout made for one stretch of typing: every keysym it needs
// sits alone on a key of its own, on the first level, so what a client reads
// from a key never depends on the user's layout, group or lock state.
//
// Tab, Return, the modifiers and the other named keys sit on their usual
// evdev keycodes (some clients look at the keycode of Return and Tab, not
// only at the keysym); the keysyms of characters take the keycodes left over.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <xkbcommon/xkbcommon.h>

namespace murokey {

struct TextKeymap {
  std::string text;  // complete, self-contained XKB keymap, ready to upload
  std::map<xkb_keysym_t, unsigned> keycodes;  // keysym -> evdev keycode
  std::uint32_t shiftMask = 0, controlMask = 0, altMask = 0;

  // The evdev keycode of the keysym, 0 when the keymap lacks it.
  unsigned KeycodeFor(xkb_keysym_t keysym) const;
};

// How many keysyms of characters fit besides the named keys.
std::size_t TextKeymapCapacity();

// A keymap with the named keys and `keysyms` (duplicates and keysyms of
// named keys are ignored; beyond TextKeymapCapacity the rest is left out).
// Nothing when xkbcommon cannot compile it.
std::optional<TextKeymap> MakeTextKeymap(const std::vector<xkb_keysym_t>& keysyms);

}  // namespace murokey

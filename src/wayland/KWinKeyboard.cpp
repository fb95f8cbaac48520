#include "wayland/KWinKeyboard.h"

#include <vector>
#include <wayland-client.h>

#include <xkbcommon/xkbcommon.h>

#include "fake-input-client-protocol.h"
#include "wayland/WaylandDesktop.h"

namespace murokey {

namespace {

// Linux input keycodes are xkb keycodes less 8.
constexpr std::uint32_t kEvdevOffset = 8;

// The first key that gives `keysym` with no modifier in the group.
std::uint32_t PlainKeyFor(xkb_keymap* keymap, std::uint32_t layout, xkb_keysym_t keysym) {
  for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
       ++key) {
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, key, layout, 0, &syms) == 1 && syms[0] == keysym) {
      return key;
    }
  }
  return 0;
}

}  // namespace

LayoutKey FindLayoutKey(xkb_keymap* keymap, std::uint32_t layout, char32_t codepoint,
                        unsigned keysym) {
  if (!keymap) return {};
  if (layout >= xkb_keymap_num_layouts(keymap)) layout = 0;
  const std::uint32_t shift = PlainKeyFor(keymap, layout, XKB_KEY_Shift_L);
  const std::uint32_t levelThree = PlainKeyFor(keymap, layout, XKB_KEY_ISO_Level3_Shift);
  xkb_state* state = xkb_state_new(keymap);
  if (!state) return {};
  // What holding these modifier keys sets, asked of the layout itself.
  auto maskOf = [&](std::uint32_t key) -> xkb_mod_mask_t {
    if (key == 0) return 0;
    xkb_state* probe = xkb_state_new(keymap);
    xkb_state_update_key(probe, key, XKB_KEY_DOWN);
    const xkb_mod_mask_t mask = xkb_state_serialize_mods(probe, XKB_STATE_MODS_EFFECTIVE);
    xkb_state_unref(probe);
    return mask;
  };
  const xkb_mod_mask_t shiftMask = maskOf(shift), levelThreeMask = maskOf(levelThree);
  // The plainest way first: no modifier, Shift, AltGr, both.
  std::vector<LayoutKey> combos{{0, 0, 0}};
  if (shift) combos.push_back({0, shift, 0});
  if (levelThree) combos.push_back({0, 0, levelThree});
  if (shift && levelThree) combos.push_back({0, shift, levelThree});
  LayoutKey found;
  for (const LayoutKey& combo : combos) {
    const xkb_mod_mask_t mods =
        (combo.shift ? shiftMask : 0) | (combo.levelThree ? levelThreeMask : 0);
    xkb_state_update_mask(state, mods, 0, 0, 0, 0, layout);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap);
         key <= xkb_keymap_max_keycode(keymap) && found.keycode == 0; ++key) {
      if (key == shift || key == levelThree) continue;
      const bool match = codepoint != 0 ? xkb_state_key_get_utf32(state, key) == codepoint
                                        : xkb_state_key_get_one_sym(state, key) == keysym;
      if (match) found = {key, combo.shift, combo.levelThree};
    }
    if (found.keycode != 0) break;
  }
  xkb_state_unref(state);
  return found;
}

KWinKeyboard::KWinKeyboard(WaylandDesktop& desktop) : CompositorKeyboard(desktop) {}

KWinKeyboard::~KWinKeyboard() { ReleaseAll(); }

void KWinKeyboard::SendKeyEvent(std::uint32_t keysym, bool pressed) {
  if (!Sendable(keysym)) return;
  // Named keys sit where the layout has them; modifiers held by the script
  // are keys of their own.
  const LayoutKey key = FindLayoutKey(Desktop().SeatKeymap(), Desktop().SeatLayout(), 0, keysym);
  if (key.keycode != 0) Key(key.keycode, pressed);
}

bool KWinKeyboard::CanTypeCharacter(char32_t codepoint) {
  if (codepoint < 0x20 || codepoint == 0x7F) return true;  // keys, not characters
  return FindLayoutKey(Desktop().SeatKeymap(), Desktop().SeatLayout(), codepoint).keycode != 0;
}

bool KWinKeyboard::TypeCharacter(char32_t codepoint) {
  const LayoutKey key = FindLayoutKey(Desktop().SeatKeymap(), Desktop().SeatLayout(), codepoint);
  if (key.keycode == 0) return false;
  if (key.shift && !Key(key.shift, true)) return false;
  if (key.levelThree) Key(key.levelThree, true);
  Key(key.keycode, true);
  Key(key.keycode, false);
  if (key.levelThree) Key(key.levelThree, false);
  if (key.shift) Key(key.shift, false);
  return true;
}

void KWinKeyboard::EndTyping() { ReleaseAll(); }

void KWinKeyboard::UndoTyping() { ReleaseAll(); }

bool KWinKeyboard::Key(std::uint32_t keycode, bool press) {
  if (!Desktop().FakeInput()) return false;
  KeyEvent(keycode, press);
  wl_display_flush(Desktop().Display());
  return true;
}

void KWinKeyboard::SendKey(std::uint32_t keycode, bool press) {
  org_kde_kwin_fake_input_keyboard_key(
      Desktop().FakeInput(), keycode - kEvdevOffset,
      press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

void KWinKeyboard::ReleaseAll() {
  if (!Desktop().FakeInput()) return;
  ReleaseHeld();
  Sync();
}

}  // namespace murokey

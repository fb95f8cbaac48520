// Typing on KWin through its fake input: keycodes of the seat's own layout,
// the one the user types with, in its active group. Every character is
// looked up there (with Shift and AltGr as the layout has them); one the
// layout lacks cannot be typed at all, and CanTypeCharacter says so before
// the first key, so that a login is typed whole or not at all.
//
// As on wlroots, at most one key is ever in flight, and the focus guard sees
// a change of the active window that KWin announced before it handled our
// last key (CompositorKeyboard).
#pragma once

#include <cstdint>

#include "wayland/CompositorKeyboard.h"

struct xkb_keymap;

namespace murokey {

class WaylandDesktop;

// The key and the modifier keys that type one character on a layout.
struct LayoutKey {
  std::uint32_t keycode = 0;  // xkb keycode; 0 when the layout has none
  std::uint32_t shift = 0;    // the modifier keys to hold, 0 for none
  std::uint32_t levelThree = 0;
};

// Where `codepoint` (or, when codepoint is 0, `keysym`) sits on `keymap`'s
// group `layout`, reached with no modifier, Shift, AltGr or both.
LayoutKey FindLayoutKey(xkb_keymap* keymap, std::uint32_t layout, char32_t codepoint,
                        unsigned keysym = 0);

class KWinKeyboard final : public CompositorKeyboard {
 public:
  // Types through the fake input of `desktop`, which must outlive this
  // object and offer it (WaylandDesktop::CanFakeInput).
  explicit KWinKeyboard(WaylandDesktop& desktop);
  ~KWinKeyboard() override;
  KWinKeyboard(const KWinKeyboard&) = delete;
  KWinKeyboard& operator=(const KWinKeyboard&) = delete;

  void SendKeyEvent(std::uint32_t keysym, bool pressed) override;
  bool TypeCharacter(char32_t codepoint) override;
  bool CanTypeCharacter(char32_t codepoint) override;
  void EndTyping() override;
  void UndoTyping() override;

 private:
  bool Key(std::uint32_t keycode, bool press);
  void SendKey(std::uint32_t keycode, bool press) override;  // an xkb keycode
  void ReleaseAll();
};

}  // namespace murokey

/*
 * Sends each character or named key to a RemoteDesktopPortal as a keysym press and release,
 * waiting on each call. Every keysym pressed and not yet released is kept in down_, so ReleaseAll
 * can let each one go; it runs from EndTyping, UndoTyping and the destructor.
 */
#include "portal/PortalKeyboard.h"

#include <xkbcommon/xkbcommon.h>

#include "portal/RemoteDesktopPortal.h"

namespace murokey {

std::uint32_t PortalKeysym(char32_t codepoint) {
  return xkb_utf32_to_keysym(static_cast<std::uint32_t>(codepoint));
}

PortalKeyboard::PortalKeyboard(RemoteDesktopPortal& portal, std::function<bool(char32_t)> onLayout)
    : portal_(portal), onLayout_(std::move(onLayout)) {}

PortalKeyboard::~PortalKeyboard() { ReleaseAll(); }

// Line feed and carriage return both map to Return, and the second field is false for all four
// keys; other characters give nullopt.
std::optional<CharacterKey> PortalKeyboard::KeyForCharacter(char32_t c) {
  switch (c) {
    case U'\b': return CharacterKey{XKB_KEY_BackSpace, false};
    case U'\t': return CharacterKey{XKB_KEY_Tab, false};
    case U'\n':
    case U'\r': return CharacterKey{XKB_KEY_Return, false};
    case 0x1B: return CharacterKey{XKB_KEY_Escape, false};
    default: return std::nullopt;
  }
}

void PortalKeyboard::SendKeyEvent(std::uint32_t keysym, bool pressed) {
  // Named keys and the script's modifiers; the lock keys would change the
  // user's own keyboard and are left alone.
  if (keysym == XKB_KEY_Caps_Lock || keysym == XKB_KEY_Num_Lock || keysym == XKB_KEY_Scroll_Lock)
    return;
  // XKB_KEY_NoSymbol is never sent, and a failed Key is not reported, since the method returns
  // nothing.
  if (keysym != XKB_KEY_NoSymbol) Key(keysym, pressed);
}

bool PortalKeyboard::CanTypeCharacter(char32_t codepoint) {
  // Without an onLayout callback, every printable character is refused.
  if (codepoint < 0x20 || codepoint == 0x7F) return true;  // keys, not characters
  return onLayout_ && onLayout_(codepoint);
}

bool PortalKeyboard::TypeCharacter(char32_t codepoint) {
  if (!CanTypeCharacter(codepoint)) return false;
  const std::uint32_t keysym = PortalKeysym(codepoint);
  // A failed press gets no release here, but Key has already added it to down_, so a later
  // ReleaseAll still releases it; the release's own result is ignored.
  if (keysym == XKB_KEY_NoSymbol || !Key(keysym, true)) return false;
  Key(keysym, false);
  return true;
}

bool PortalKeyboard::Key(std::uint32_t keysym, bool press) {
  if (press) {
    down_.insert(keysym);
  } else if (down_.erase(keysym) == 0) {
    return true;  // never pressed here: nothing to let go of
  }
  return portal_.Keysym(keysym, press);
}

void PortalKeyboard::ReleaseAll() {
  while (!down_.empty()) {
    // Each keysym leaves the set before its release is sent, so a failing call cannot repeat the
    // loop; failures are ignored.
    const std::uint32_t keysym = *down_.begin();
    down_.erase(down_.begin());
    portal_.Keysym(keysym, false);
  }
}

}  // namespace murokey

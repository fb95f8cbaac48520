#include "portal/PortalKeyboard.h"

#include <xkbcommon/xkbcommon.h>

#include "core/login/VirtualKeys.h"
#include "portal/RemoteDesktopPortal.h"

namespace murokey {

std::uint32_t PortalKeysym(char32_t codepoint) {
  return xkb_utf32_to_keysym(static_cast<std::uint32_t>(codepoint));
}

PortalKeyboard::PortalKeyboard(RemoteDesktopPortal& portal, std::function<bool(char32_t)> onLayout)
    : portal_(portal), onLayout_(std::move(onLayout)) {}

PortalKeyboard::~PortalKeyboard() { ReleaseAll(); }

std::uint16_t PortalKeyboard::KeyForCharacter(unsigned char c) {
  switch (c) {
    case '\b': return 8;
    case '\t': return 9;
    case '\n':
    case '\r': return 13;
    case 0x1B: return 27;
    default: return kNoKey;
  }
}

void PortalKeyboard::SendKeyEvent(std::uint8_t vk, std::uint8_t, std::uint32_t flags) {
  // Named keys and the script's modifiers; the lock keys would change the
  // user's own keyboard and are left alone.
  if (vk == kVkCapsLock || vk == kVkNumLock || vk == kVkScrollLock) return;
  const std::uint32_t keysym = KeysymForVirtualKey(vk);
  if (keysym != 0) Key(keysym, (flags & kKeyEventKeyUp) == 0);
}

bool PortalKeyboard::CanTypeCharacter(char32_t codepoint) {
  if (codepoint < 0x20 || codepoint == 0x7F) return true;  // keys, not characters
  return onLayout_ && onLayout_(codepoint);
}

bool PortalKeyboard::TypeCharacter(char32_t codepoint) {
  if (!CanTypeCharacter(codepoint)) return false;
  const std::uint32_t keysym = PortalKeysym(codepoint);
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
    const std::uint32_t keysym = *down_.begin();
    down_.erase(down_.begin());
    portal_.Keysym(keysym, false);
  }
}

}  // namespace murokey

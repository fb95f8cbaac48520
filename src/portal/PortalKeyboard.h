// Typing through a RemoteDesktop portal session (GNOME): every key goes out as
// a keysym, which the desktop looks up on the user's own layout. A keysym the
// layout lacks is dropped there without a word, so CanTypeCharacter asks the
// layout first (`onLayout`), and a login holding such a character is refused
// before its first key.
//
// The portal's calls are waited for one by one, so keys arrive in order. It
// offers no way to ask which window has the focus, so there is no focus guard
// of the keyboard's own (FocusGuard is null).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

#include "platform/Keyboard.h"

namespace murokey {

class RemoteDesktopPortal;

// The keysym that types `codepoint`: the legacy keysym where one exists
// (what layouts list), else the Unicode keysym.
std::uint32_t PortalKeysym(char32_t codepoint);

class PortalKeyboard final : public Keyboard {
 public:
  // Types through `portal`'s open session; both must outlive the keyboard.
  PortalKeyboard(RemoteDesktopPortal& portal, std::function<bool(char32_t)> onLayout);
  ~PortalKeyboard() override;
  PortalKeyboard(const PortalKeyboard&) = delete;
  PortalKeyboard& operator=(const PortalKeyboard&) = delete;

  // Control bytes that are keys (Tab, Return, Backspace, Escape); every
  // other character goes through TypeCharacter.
  std::optional<CharacterKey> KeyForCharacter(char32_t c) override;
  void SendKeyEvent(std::uint32_t keysym, bool pressed) override;
  // The user's lock keys are the desktop's business, not the portal's.
  LockKeys LockState() override { return {}; }
  void SetNumLock(bool) override {}
  bool TypeCharacter(char32_t codepoint) override;
  bool CanTypeCharacter(char32_t codepoint) override;
  void EndTyping() override { ReleaseAll(); }
  void UndoTyping() override { ReleaseAll(); }
  void DrainOwnKeyEvents() override {}

 private:
  bool Key(std::uint32_t keysym, bool press);
  void ReleaseAll();

  RemoteDesktopPortal& portal_;
  std::function<bool(char32_t)> onLayout_;
  std::set<std::uint32_t> down_;  // keysyms pressed and not released
};

}  // namespace murokey

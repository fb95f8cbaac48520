// The rules of quick login that need no window: which record belongs to the
// window in front, what is typed for it, and what a 16-bit hotkey value means.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Hotkey.h"

namespace murokey {

class Node;
class VaultTree;
struct RecordData;

// The window title as quick login matches it: up to the first zero byte,
// cut to the first 1023 bytes.
std::string QuickLoginWindowTitle(const std::string& rawTitle);

// The first record whose title, with ASCII letters upper-cased, occurs in
// the upper-cased window title. Nodes are visited in the tree's absolute
// order and, for each, its children in order; in practice every folder's
// records, folder by folder. Other bytes (accented or double-byte
// characters) compare exactly. An empty record title never matches.
// Returns null when nothing matches.
Node* FindQuickLoginRecord(const VaultTree& tree, const std::string& windowTitle);

// The keystroke script that logs in with a record: user name, Tab, password.
// Both fields are escaped, so that + ^ % ~ ( ) { } in them are typed as
// written rather than acting as script syntax.
std::string LoginScript(const RecordData& item);
// The script sent after the login when automatic submit is on.
inline constexpr const char* kSubmitScript = "{ENTER}";

// Hotkey value, as the settings file stores it and the hotkey editor holds
// it: virtual key in the low 13 bits, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
// 49222 (0xC046) is Ctrl+Alt+F. The desktop is handed a KeyCombination.
inline constexpr std::uint16_t kHotkeyKeyMask = 0x1FFF;
inline constexpr std::uint16_t kHotkeyShift = 0x2000;
inline constexpr std::uint16_t kHotkeyCtrl = 0x4000;
inline constexpr std::uint16_t kHotkeyAlt = 0x8000;
inline constexpr std::uint16_t kDefaultQuickLoginHotkey = 49222;

struct HotkeyParts {
  unsigned vk = 0;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool operator==(const HotkeyParts&) const = default;
};

HotkeyParts SplitHotkey(std::uint16_t value);
std::uint16_t MakeHotkey(const HotkeyParts& parts);
// The key combination a hotkey value stands for: its key's keysym (from the
// one virtual-key table, VirtualKeys.h) and its modifiers. A value whose key
// has no keysym, or is itself a modifier key (Shift, Ctrl, Alt, Windows),
// gives keysym 0: no key the desktop could register.
KeyCombination HotkeyCombination(std::uint16_t value);
// A key combination as the hotkey editor accepts it: without a modifier, or
// with Shift alone, Ctrl+Alt are added. A value without a key stays as it is.
std::uint16_t CompleteHotkey(std::uint16_t value);

}  // namespace murokey

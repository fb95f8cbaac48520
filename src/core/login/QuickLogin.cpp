#include "core/login/QuickLogin.h"

#include <array>
#include <cstring>
#include <vector>

#include "core/login/KeystrokeScript.h"
#include "core/login/VirtualKeys.h"
#include "core/vault/VaultTree.h"
#include "platform/Desktop.h"
#include "platform/Hotkey.h"

namespace murokey {
namespace {

constexpr unsigned char Upper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Searching every record title in the window title byte by byte would cost
// tens of milliseconds over a large vault. Instead the window title is indexed
// once: for each byte value, where it occurs. A record title is then compared
// only where its first byte occurs, and most titles are dismissed by that
// lookup alone.
class TitleIndex {
 public:
  explicit TitleIndex(const std::string& title) : upper_(title.size(), '\0') {
    for (std::size_t i = 0; i < title.size(); ++i) {
      const unsigned char c = Upper(static_cast<unsigned char>(title[i]));
      upper_[i] = static_cast<char>(c);
      ++count_[c];
    }
    // Counting sort of the positions by byte value.
    std::size_t start = 0;
    for (std::size_t c = 0; c < 256; ++c) {
      first_[c] = start;
      start += count_[c];
    }
    positions_.resize(title.size());
    std::array<std::size_t, 256> fill = first_;
    for (std::size_t i = 0; i < upper_.size(); ++i)
      positions_[fill[static_cast<unsigned char>(upper_[i])]++] = static_cast<std::uint16_t>(i);
  }

  bool Contains(const std::string& recordTitle) const {
    const std::size_t n = recordTitle.size();
    if (n == 0 || n > upper_.size()) return false;
    const unsigned char first = Upper(static_cast<unsigned char>(recordTitle[0]));
    const std::size_t begin = first_[first], end = begin + count_[first];
    for (std::size_t k = begin; k < end; ++k) {
      const std::size_t at = positions_[k];
      if (at + n > upper_.size()) break;  // positions ascend: no room further on
      std::size_t j = 1;
      while (j < n && static_cast<unsigned char>(upper_[at + j]) ==
                          Upper(static_cast<unsigned char>(recordTitle[j])))
        ++j;
      if (j == n) return true;
    }
    return false;
  }

 private:
  std::string upper_;
  std::array<std::size_t, 256> count_{};
  std::array<std::size_t, 256> first_{};
  std::vector<std::uint16_t> positions_;  // titles are at most 1023 bytes
};

}  // namespace

std::string QuickLoginWindowTitle(const std::string& rawTitle) {
  std::string title = rawTitle.substr(0, rawTitle.find('\0'));
  if (title.size() > kMaxWindowTitleBytes) title.resize(kMaxWindowTitleBytes);
  return title;
}

Node* FindQuickLoginRecord(const VaultTree& tree, const std::string& windowTitle) {
  const TitleIndex index(QuickLoginWindowTitle(windowTitle));
  // Pre-order walk with an explicit stack: each visited node's children are
  // tested in order, then the walk descends into them.
  std::vector<const Node*> pending;
  for (int i = tree.TopLevelCount() - 1; i >= 0; --i) pending.push_back(tree.TopLevel(i));
  while (!pending.empty()) {
    const Node* node = pending.back();
    pending.pop_back();
    const int children = node->ChildCount();
    for (int i = 0; i < children; ++i) {
      // Nodes and longer titles live apart on the heap; asking for them a
      // few places ahead overlaps the memory waits of a large folder.
      if (i + 16 < children) __builtin_prefetch(node->Child(i + 16));
      if (i + 8 < children) __builtin_prefetch(node->Child(i + 8)->Text().data());
      Node* child = node->Child(i);
      if (index.Contains(child->Text())) return child;
    }
    for (int i = children - 1; i >= 0; --i) {
      if (node->Child(i)->ChildCount() > 0) pending.push_back(node->Child(i));
    }
  }
  return nullptr;
}

std::string LoginScript(const RecordData& item) {
  return EscapeForSendKeys(item.Name) + "{TAB}" + EscapeForSendKeys(item.Password);
}

HotkeyParts SplitHotkey(std::uint16_t value) {
  return HotkeyParts{static_cast<unsigned>(value & kHotkeyKeyMask), (value & kHotkeyShift) != 0,
                     (value & kHotkeyCtrl) != 0, (value & kHotkeyAlt) != 0};
}

std::uint16_t MakeHotkey(const HotkeyParts& parts) {
  unsigned value = parts.vk & kHotkeyKeyMask;
  if (parts.shift) value |= kHotkeyShift;
  if (parts.ctrl) value |= kHotkeyCtrl;
  if (parts.alt) value |= kHotkeyAlt;
  return static_cast<std::uint16_t>(value);
}

KeyCombination HotkeyCombination(std::uint16_t value) {
  const HotkeyParts parts = SplitHotkey(value);
  KeyCombination combination;
  if (parts.shift) combination.modifiers = combination.modifiers | KeyModifiers::kShift;
  if (parts.ctrl) combination.modifiers = combination.modifiers | KeyModifiers::kCtrl;
  if (parts.alt) combination.modifiers = combination.modifiers | KeyModifiers::kAlt;
  if (parts.vk <= 0xFF && !IsModifierVirtualKey(static_cast<std::uint8_t>(parts.vk)))
    combination.keysym = KeysymForVirtualKey(static_cast<std::uint8_t>(parts.vk));
  return combination;
}

std::uint16_t CompleteHotkey(std::uint16_t value) {
  HotkeyParts parts = SplitHotkey(value);
  if (parts.vk == 0) return value;
  if (!parts.ctrl && !parts.alt) parts.ctrl = parts.alt = true;
  return MakeHotkey(parts);
}

}  // namespace murokey

/*
 * Implements the scripted desktop. Window titles and the foreground window live in maps that a
 * test fills, and every query or hotkey call is also recorded (activations, focus queries, keysyms
 * asked, a call log) so a test can check what the code under test did. Hotkey registrations get
 * handles counting up from 1 and are kept until unregistered. Press looks a combination up among
 * them and hands the matching handle to NotifyPressed.
 */
#include "support/FakeDesktop.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace murokey {

std::string FakeDesktop::WindowTitle(WindowId window) {
  const auto it = titles_.find(window);
  if (it == titles_.end()) return {};
  // The title is cut at the first NUL, then to kMaxWindowTitleBytes, so a stored "ab\0cd" reads
  // back as "ab".
  std::string title = it->second.substr(0, it->second.find('\0'));
  if (title.size() > kMaxWindowTitleBytes) title.resize(kMaxWindowTitleBytes);
  return title;
}

bool FakeDesktop::BringToFront(WindowId window) {
  // The activation is recorded even for an unknown window, which then answers false and leaves the
  // foreground as it was.
  activations_.push_back(window);
  if (titles_.count(window) == 0) return false;
  foreground_ = window;
  return true;
}

WindowId FakeDesktop::FocusedWindow() {
  // The hook gets the number of earlier queries, so the first FocusedWindow call passes 0.
  if (focusHook_) focusHook_(focusQueries_);
  ++focusQueries_;
  return foreground_;
}

bool FakeDesktop::KeysHeld(std::uint32_t keysym) {
  keysAsked_.push_back(keysym);
  // With heldPolls_ at 2, the answers run true, true, false, false, and so on.
  if (heldPolls_ <= 0) return false;
  --heldPolls_;
  return true;
}

namespace {

std::string Describe(const KeyCombination& combination) {
  std::string text;
  const std::pair<KeyModifiers, const char*> names[] = {{KeyModifiers::kCtrl, "Ctrl+"},
                                                        {KeyModifiers::kShift, "Shift+"},
                                                        {KeyModifiers::kAlt, "Alt+"},
                                                        {KeyModifiers::kSuper, "Super+"}};
  for (const auto& [modifier, name] : names) {
    if (HasModifiers(combination.modifiers, modifier)) text += name;
  }
  char keysym[16];
  // Ctrl+Alt with keysym 0x66 gives "Ctrl+Alt+0x66"; modifiers always come in Ctrl, Shift, Alt,
  // Super order.
  std::snprintf(keysym, sizeof keysym, "0x%x", static_cast<unsigned>(combination.keysym));
  return text + keysym;
}

}  // namespace

HotkeyHandle FakeDesktop::RegisterHotkey(const KeyCombination& combination) {
  // Keysym 0 or a taken combination fails with handle 0, is logged as "taken" and uses up no
  // handle number.
  const bool ok = combination.keysym != 0 &&
                  std::find(taken_.begin(), taken_.end(), combination) == taken_.end();
  calls_.push_back("register " + Describe(combination) + (ok ? " ok" : " taken"));
  if (!ok) return 0;
  const HotkeyHandle handle = ++lastHandle_;
  registered_[handle] = combination;
  return handle;
}

void FakeDesktop::UnregisterHotkey(HotkeyHandle handle) {
  calls_.push_back("unregister");
  registered_.erase(handle);
}

bool FakeDesktop::Press(const KeyCombination& combination) {
  // The handler may change the registrations, so look first, then call.
  for (const auto& [handle, registered] : registered_) {
    if (registered == combination) {
      const HotkeyHandle pressed = handle;
      // It returns right after the handler, at the first match in handle order, so the loop never
      // advances over a map the handler may have changed.
      NotifyPressed(pressed);
      return true;
    }
  }
  return false;
}

const KeyCombination* FakeDesktop::Registered(HotkeyHandle handle) const {
  const auto it = registered_.find(handle);
  return it == registered_.end() ? nullptr : &it->second;
}

}  // namespace murokey

// A desktop for tests: windows with titles that a test sets, a foreground
// window it chooses, and a hotkey service that records registrations and
// lets the test press a hotkey or make a combination "taken".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Hotkey.h"

namespace murokey {

class FakeDesktop : public Desktop, public HotkeyService {
 public:
  // Desktop
  WindowId ForegroundWindow() override { return foreground_; }
  // The foreground window, unless a test has set another focus.
  WindowId FocusedWindow() override;
  std::string WindowTitle(WindowId window) override;
  bool BringToFront(WindowId window) override;
  bool KeysHeld(std::uint32_t keysym) override;

  // HotkeyService
  HotkeyHandle RegisterHotkey(const KeyCombination& combination) override;
  void UnregisterHotkey(HotkeyHandle handle) override;

  // Scripting. Titles are stored as given; WindowTitle applies the 1023-byte cut.
  void SetWindow(WindowId window, std::string title) { titles_[window] = std::move(title); }
  // The window closes; if it had the focus, no window has it now.
  void RemoveWindow(WindowId window) {
    titles_.erase(window);
    if (foreground_ == window) foreground_ = 0;
  }
  void SetForeground(WindowId window) { foreground_ = window; }
  // KeysHeld answers true this many more times, then false.
  void HoldModifiersForPolls(int polls) { heldPolls_ = polls; }
  // Runs before every FocusedWindow answer, so a test can move the focus
  // in the middle of typing (say, after the third key).
  void OnFocusQuery(std::function<void(int query)> hook) { focusHook_ = std::move(hook); }
  int FocusQueries() const { return focusQueries_; }
  // The keysyms KeysHeld was asked about, in order, 0 included.
  const std::vector<std::uint32_t>& KeysAsked() const { return keysAsked_; }
  // Another program holds this combination: registering it fails.
  void TakeCombination(const KeyCombination& combination) { taken_.push_back(combination); }
  // A press of the combination: the handler runs when it is registered here.
  // Returns whether it was.
  bool Press(const KeyCombination& combination);

  // The combination registered under the handle, if any.
  const KeyCombination* Registered(HotkeyHandle handle) const;
  // How many registrations are held now.
  std::size_t RegistrationCount() const { return registered_.size(); }
  // Every call in order: "register <combination> ok|taken", "unregister",
  // the combination written as "Ctrl+Alt+0x66" (modifiers, then the keysym).
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  const std::vector<WindowId>& Activations() const { return activations_; }

 private:
  std::map<WindowId, std::string> titles_;
  WindowId foreground_ = 0;
  int heldPolls_ = 0;
  std::function<void(int)> focusHook_;
  int focusQueries_ = 0;
  std::vector<std::uint32_t> keysAsked_;
  std::vector<KeyCombination> taken_;
  std::map<HotkeyHandle, KeyCombination> registered_;
  HotkeyHandle lastHandle_ = 0;
  std::vector<std::string> calls_;
  std::vector<WindowId> activations_;
};

}  // namespace murokey

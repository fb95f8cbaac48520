// A desktop for tests: windows with titles that a test sets, a foreground
// window it chooses, and a hotkey service that records registrations and
// lets the test press a hotkey or make a combination "taken".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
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
  bool KeysHeld(unsigned vk) override;

  // HotkeyService
  std::uint32_t AddAtom(const std::string& name) override;
  void DeleteAtom(std::uint32_t atom) override;
  bool RegisterHotkey(std::uint32_t identifier, unsigned modifiers, unsigned vk) override;
  void UnregisterHotkey(std::uint32_t identifier) override;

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
  // The virtual keys KeysHeld was asked about, in order, 0 included.
  const std::vector<unsigned>& KeysAsked() const { return keysAsked_; }
  // Another program holds this combination: registering it fails.
  void TakeCombination(unsigned modifiers, unsigned vk) { taken_.insert({modifiers, vk}); }
  // A press of the combination: the handler runs when it is registered here.
  // Returns whether it was.
  bool Press(unsigned modifiers, unsigned vk);

  struct Registration {
    unsigned modifiers = 0;
    unsigned vk = 0;
    bool operator==(const Registration&) const = default;
  };
  // The combination now registered under the identifier, if any.
  const Registration* Registered(std::uint32_t identifier) const;
  // Every call in order: "register <mods> <vk> ok|taken", "unregister".
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  const std::vector<WindowId>& Activations() const { return activations_; }
  const std::set<std::string>& Atoms() const { return atoms_; }

 private:
  std::map<WindowId, std::string> titles_;
  WindowId foreground_ = 0;
  int heldPolls_ = 0;
  std::function<void(int)> focusHook_;
  int focusQueries_ = 0;
  std::vector<unsigned> keysAsked_;
  std::set<std::pair<unsigned, unsigned>> taken_;
  std::map<std::uint32_t, Registration> registered_;
  std::vector<std::string> calls_;
  std::vector<WindowId> activations_;
  std::set<std::string> atoms_;
  std::map<std::string, std::uint32_t> atomValues_;
};

}  // namespace murokey

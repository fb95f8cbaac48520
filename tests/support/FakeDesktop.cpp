#include "support/FakeDesktop.h"

namespace murokey {

std::string FakeDesktop::WindowTitle(WindowId window) {
  const auto it = titles_.find(window);
  if (it == titles_.end()) return {};
  std::string title = it->second.substr(0, it->second.find('\0'));
  if (title.size() > kMaxWindowTitleBytes) title.resize(kMaxWindowTitleBytes);
  return title;
}

bool FakeDesktop::BringToFront(WindowId window) {
  activations_.push_back(window);
  if (titles_.count(window) == 0) return false;
  foreground_ = window;
  return true;
}

WindowId FakeDesktop::FocusedWindow() {
  if (focusHook_) focusHook_(focusQueries_);
  ++focusQueries_;
  return foreground_;
}

bool FakeDesktop::KeysHeld(unsigned vk) {
  keysAsked_.push_back(vk);
  if (heldPolls_ <= 0) return false;
  --heldPolls_;
  return true;
}

std::uint32_t FakeDesktop::AddAtom(const std::string& name) {
  atoms_.insert(name);
  const auto it = atomValues_.find(name);
  if (it != atomValues_.end()) return it->second;
  // Global atoms of the Windows kind start at 0xC000.
  const std::uint32_t value = 0xC000 + static_cast<std::uint32_t>(atomValues_.size());
  atomValues_[name] = value;
  return value;
}

void FakeDesktop::DeleteAtom(std::uint32_t atom) {
  for (auto it = atomValues_.begin(); it != atomValues_.end(); ++it) {
    if (it->second == atom) {
      atoms_.erase(it->first);
      atomValues_.erase(it);
      return;
    }
  }
}

bool FakeDesktop::RegisterHotkey(std::uint32_t identifier, unsigned modifiers, unsigned vk) {
  const bool ok =
      vk != 0 && taken_.count({modifiers, vk}) == 0 && registered_.count(identifier) == 0;
  calls_.push_back("register " + std::to_string(modifiers) + " " + std::to_string(vk) +
                   (ok ? " ok" : " taken"));
  if (ok) registered_[identifier] = Registration{modifiers, vk};
  return ok;
}

void FakeDesktop::UnregisterHotkey(std::uint32_t identifier) {
  calls_.push_back("unregister");
  registered_.erase(identifier);
}

bool FakeDesktop::Press(unsigned modifiers, unsigned vk) {
  // The handler may change the registrations, so look first, then call.
  for (const auto& [identifier, registration] : registered_) {
    if (registration == Registration{modifiers, vk}) {
      const std::uint32_t pressed = identifier;
      NotifyPressed(pressed);
      return true;
    }
  }
  return false;
}

const FakeDesktop::Registration* FakeDesktop::Registered(std::uint32_t identifier) const {
  const auto it = registered_.find(identifier);
  return it == registered_.end() ? nullptr : &it->second;
}

}  // namespace murokey

// The one global hotkey of the program: registered under an identifier that
// comes from an atom named after the program, and reported through a handler
// when pressed, whichever program has the focus.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace murokey {

// Modifier bits of a registration, as the Windows hotkey services number them.
inline constexpr unsigned kHotkeyModAlt = 1;
inline constexpr unsigned kHotkeyModControl = 2;
inline constexpr unsigned kHotkeyModShift = 4;

class HotkeyService {
 public:
  using PressedHandler = std::function<void(std::uint32_t identifier)>;

  virtual ~HotkeyService() = default;

  // An identifier for the program's hotkey, from an atom of that name.
  virtual std::uint32_t AddAtom(const std::string& name) = 0;
  // Gives the identifier back (at the end of the run).
  virtual void DeleteAtom(std::uint32_t atom) = 0;

  // Grabs modifiers (kHotkeyMod* bits) + the Windows virtual key `vk`
  // desktop-wide under `identifier`. False when the key has no equivalent on
  // this keyboard or another program holds the combination already. One
  // identifier holds at most one combination: register only after
  // unregistering the previous one.
  virtual bool RegisterHotkey(std::uint32_t identifier, unsigned modifiers, unsigned vk) = 0;
  // Frees the identifier's combination; harmless when nothing is registered.
  virtual void UnregisterHotkey(std::uint32_t identifier) = 0;

  // Called on the program's own thread for every press of a registered hotkey.
  void SetPressedHandler(PressedHandler handler) { handler_ = std::move(handler); }

 protected:
  void NotifyPressed(std::uint32_t identifier) {
    if (handler_) handler_(identifier);
  }

 private:
  PressedHandler handler_;
};

}  // namespace murokey

// The global hotkey of the program: a key combination the desktop's backend
// registers, reported through a handler when pressed, whichever program has
// the focus.
#pragma once

#include <cstdint>
#include <functional>

namespace murokey {

// The modifier keys of a combination, as flags.
enum class KeyModifiers : std::uint8_t {
  kNone = 0,
  kShift = 1 << 0,
  kCtrl = 1 << 1,
  kAlt = 1 << 2,
  kSuper = 1 << 3,
};

constexpr KeyModifiers operator|(KeyModifiers a, KeyModifiers b) {
  return static_cast<KeyModifiers>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// Whether `set` holds every modifier of `wanted`.
constexpr bool HasModifiers(KeyModifiers set, KeyModifiers wanted) {
  return (static_cast<unsigned>(set) & static_cast<unsigned>(wanted)) ==
         static_cast<unsigned>(wanted);
}

// A key and the modifiers held with it. The key is named by its X keysym
// (the same numbers in Xlib and in xkbcommon): 0x66 is f, 0xFFBE F1.
struct KeyCombination {
  std::uint32_t keysym = 0;  // 0 (NoSymbol): no key
  KeyModifiers modifiers = KeyModifiers::kNone;
  bool operator==(const KeyCombination&) const = default;
};

// Names a registration; 0 is none.
using HotkeyHandle = std::uint32_t;

class HotkeyService {
 public:
  using PressedHandler = std::function<void(HotkeyHandle)>;

  virtual ~HotkeyService() = default;

  // Takes the combination desktop-wide. Returns the handle of the
  // registration, or 0 when the key has no equivalent on this keyboard or
  // another program holds the combination already.
  virtual HotkeyHandle RegisterHotkey(const KeyCombination& combination) = 0;
  // Gives the registration back; harmless for 0 or a handle given back before.
  virtual void UnregisterHotkey(HotkeyHandle handle) = 0;

  // Called on the program's own thread for every press of a registered hotkey.
  void SetPressedHandler(PressedHandler handler) { handler_ = std::move(handler); }

 protected:
  void NotifyPressed(HotkeyHandle handle) {
    if (handler_) handler_(handle);
  }

 private:
  PressedHandler handler_;
};

}  // namespace murokey

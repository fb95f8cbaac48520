// Typing on a wlroots compositor through a virtual keyboard of our own, with
// a layout made for the text (TextKeymap): every character of a login, in
// any script, is one key of its own, whatever layout the user has, and the
// user's keyboard is never touched.
//
// The virtual keyboard itself is made at the first BeginTyping, its layout
// right behind it. BeginTyping (the outermost one) makes the layout for the
// characters it is given and uploads it, once; the compositor hands it to the window in front
// when our first key reaches it. A character that was not announced costs
// one more upload. Before the first key the keyboard tells the compositor
// that no modifier is down and waits a short settle: Qt and GTK clients drop
// a key that arrives right behind a new layout.
//
// No press goes out before a round trip to the compositor has shown that it
// handled every key event before it, so at most one key is ever in flight,
// and a focus change the compositor announced before handling our last key
// is read before the next press. The focus guard makes that round trip and
// then asks whether the window matched at the start is still the activated
// one.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/Keyboard.h"
#include "wayland/TextKeymap.h"

struct zwp_virtual_keyboard_v1;

namespace murokey {

class WaylandDesktop;

// The keysym of a virtual key that names a key rather than a character
// (XKB_KEY_NoSymbol for others).
unsigned KeysymForVirtualKey(std::uint8_t vk);

class WaylandKeyboard : public Keyboard {
 public:
  // Types on the seat of `desktop`, which must outlive this object and offer
  // a virtual keyboard (WaylandDesktop::CanType).
  explicit WaylandKeyboard(WaylandDesktop& desktop);
  ~WaylandKeyboard() override;
  WaylandKeyboard(const WaylandKeyboard&) = delete;
  WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

  // Control bytes that are keys (Tab, Return, Backspace, Escape); every
  // character goes through TypeCharacter.
  std::uint16_t KeyForCharacter(unsigned char c) override;
  unsigned ScanCodeForKey(std::uint8_t vk) override;
  void SendKeyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override;
  // The virtual keyboard has no lock turned on, and none can be set.
  bool KeyToggled(std::uint8_t) override { return false; }
  KeyboardState GetKeyboardState() override;
  void SetKeyboardState(const KeyboardState&) override {}
  bool TypeCharacter(char32_t codepoint) override;
  void DrainOwnKeyEvents() override {}
  void BeginTyping(const std::u32string& characters) override;
  void EndTyping() override;
  void UndoTyping() override;
  std::unique_ptr<KeyGuard> FocusGuard(WindowId window) override;

  // Waits until the compositor has handled everything sent so far, and has
  // read what it sent before.
  void Sync();

  // The wait between the new layout and the first key. 5 ms unless set.
  void SetSettleTime(std::chrono::milliseconds time) { settleTime_ = time; }
  // How many layouts were uploaded since this keyboard was made.
  int Uploads() const { return uploads_; }

 private:
  // Uploads a layout with these characters (and those of the current one).
  bool Upload(const std::u32string& characters);
  // Presses or releases the key of the keysym, making room for it first.
  bool Key(unsigned keysym, bool press);
  void SendModifiers();
  void ReleaseAll();

  WaylandDesktop& desktop_;
  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  std::optional<TextKeymap> keymap_;
  std::u32string characters_;  // those of the layout uploaded last
  std::set<unsigned> down_;    // evdev keycodes we hold down
  std::uint32_t modifiers_ = 0;
  int typing_ = 0;
  bool settled_ = false;   // the first key after an upload has been preceded by the settle
  bool unsynced_ = false;  // key events went out since the last round trip
  std::chrono::milliseconds settleTime_{5};
  int uploads_ = 0;
  std::chrono::steady_clock::time_point start_{std::chrono::steady_clock::now()};
};

}  // namespace murokey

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
// As on KWin, at most one key is ever in flight, and the focus guard reads
// a focus change the compositor announced before it handled our last key
// (CompositorKeyboard).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "wayland/CompositorKeyboard.h"
#include "wayland/TextKeymap.h"

struct zwp_virtual_keyboard_v1;

namespace murokey {

class WaylandKeyboard final : public CompositorKeyboard {
 public:
  // Types on the seat of `desktop`, which must outlive this object and offer
  // a virtual keyboard (WaylandDesktop::CanType).
  explicit WaylandKeyboard(WaylandDesktop& desktop);
  ~WaylandKeyboard() override;
  WaylandKeyboard(const WaylandKeyboard&) = delete;
  WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

  void SendKeyEvent(std::uint32_t keysym, bool pressed) override;
  bool TypeCharacter(char32_t codepoint) override;
  void BeginTyping(const std::u32string& characters) override;
  void EndTyping() override;
  void UndoTyping() override;

  // The wait between the new layout and the first key. 5 ms unless set.
  void SetSettleTime(std::chrono::milliseconds time) { settleTime_ = time; }
  // How many layouts were uploaded since this keyboard was made.
  int Uploads() const { return uploads_; }

 private:
  // Uploads a layout with these characters (and those of the current one).
  bool Upload(const std::u32string& characters);
  // Presses or releases the key of the keysym, making room for it first.
  bool Key(unsigned keysym, bool press);
  void SendKey(std::uint32_t keycode, bool press) override;  // an evdev keycode
  void SendModifiers();
  void ReleaseAll();

  zwp_virtual_keyboard_v1* keyboard_ = nullptr;
  std::optional<TextKeymap> keymap_;
  std::u32string characters_;  // those of the layout uploaded last
  std::uint32_t modifiers_ = 0;
  int typing_ = 0;
  bool settled_ = false;  // the first key after an upload has been preceded by the settle
  std::chrono::milliseconds settleTime_{5};
  int uploads_ = 0;
  std::chrono::steady_clock::time_point start_{std::chrono::steady_clock::now()};
};

}  // namespace murokey

#include "wayland/CompositorKeyboard.h"

#include <chrono>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "wayland/WaylandDesktop.h"

namespace murokey {

namespace {

class CompositorFocusGuard : public KeyGuard {
 public:
  CompositorFocusGuard(CompositorKeyboard& keyboard, WaylandDesktop& desktop, WindowId window)
      : keyboard_(keyboard), desktop_(desktop), window_(window) {}
  bool MayPress() override {
    // The compositor has handled our last key, and whatever it said before
    // that (a focus change) is read now, and it was idle when it answered.
    keyboard_.SyncWhileIdle();
    return desktop_.IsActivated(window_);
  }

 private:
  CompositorKeyboard& keyboard_;
  WaylandDesktop& desktop_;
  WindowId window_;
};

}  // namespace

std::optional<CharacterKey> CompositorKeyboard::KeyForCharacter(char32_t c) {
  switch (c) {
    case '\b': return CharacterKey{XKB_KEY_BackSpace, false};
    case '\t': return CharacterKey{XKB_KEY_Tab, false};
    case '\n':
    case '\r': return CharacterKey{XKB_KEY_Return, false};
    case 0x1B: return CharacterKey{XKB_KEY_Escape, false};
    default: return std::nullopt;
  }
}

std::unique_ptr<KeyGuard> CompositorKeyboard::FocusGuard(WindowId window) {
  return std::make_unique<CompositorFocusGuard>(*this, desktop_, window);
}

void CompositorKeyboard::Sync() {
  desktop_.Roundtrip();
  unsynced_ = false;
}

void CompositorKeyboard::SyncWhileIdle() {
  // The first round trip has the compositor handle our last key (and what
  // the window does with it); only one after it, with nothing of ours
  // before it, can come back at once.
  Sync();
  ++syncs_;
  for (int i = 0; i < kMaxSyncs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    Sync();
    ++syncs_;
    if (std::chrono::steady_clock::now() - start < kPromptAnswer) return;
  }
}

bool CompositorKeyboard::Sendable(std::uint32_t keysym) {
  return keysym != XKB_KEY_NoSymbol && keysym != XKB_KEY_Caps_Lock && keysym != XKB_KEY_Num_Lock &&
         keysym != XKB_KEY_Scroll_Lock;
}

void CompositorKeyboard::KeyEvent(std::uint32_t keycode, bool press) {
  // One key in flight: a press goes out only once the compositor has
  // handled every key before it (the focus guard's round trip does this
  // too, and then it costs nothing here).
  if (press && unsynced_) Sync();
  SendKey(keycode, press);
  if (press) {
    down_.insert(keycode);
  } else {
    down_.erase(keycode);
  }
  unsynced_ = true;
}

void CompositorKeyboard::ReleaseHeld() {
  for (const std::uint32_t keycode : down_) SendKey(keycode, false);
  down_.clear();
}

}  // namespace murokey
